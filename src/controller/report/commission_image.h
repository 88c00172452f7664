#pragma once

// The employee commission picture: the page draws it on a canvas and sends
// it as a PNG data URL; the program only checks that it is a PNG and saves it.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::controller {

inline const Error ErrImageDataMalformed = Error::New("图片数据格式不正确");
inline const Error ErrImageNotPNG = Error::New("图片格式必须是 PNG");
inline const Error ErrImageDataUndecodable = Error::New("图片数据解析失败");

// The picture's bytes from "data:image/png;base64,…" or from bare Base64
// (white space around either is ignored). Only padded standard Base64 is
// read, and the bytes must begin with the PNG signature.
[[nodiscard]] Result<std::string> DecodePNGDataURL(std::string_view dataURL);

// The name the save dialog suggests: the page's name reduced to a bare file
// name with the characters a file system refuses replaced by "_" and ".png"
// made sure of; when nothing of it is left, "提成明细_员工<id>_<start>-<end>.png"
// with the dates' dashes removed.
std::string SanitizeCommissionImageFilename(std::string_view filename, uint64_t employeeID,
                                            std::string_view startDate, std::string_view endDate);

// ".png" appended unless the path, lower-cased, already ends with it.
std::string WithPngSuffix(std::string path);

}  // namespace tellam::controller
