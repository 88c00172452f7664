#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "platform/http/http.h"

// The folder "uploads" of the data folder: pictures the operator gave the
// program (the store logo), written here and served to the program's own
// windows under "/uploads/".
namespace tellam::infra::uploads {

inline const Error ErrNoConfigDir = Error::New("解析用户配置目录失败");
// A file name that is not one plain name inside the folder ("a/b", "..",
// ".hidden", a NUL byte, empty).
inline const Error ErrInvalidName = Error::New("上传文件名无效：只能是上传目录中的普通文件名");

// The uploads folder; fails with ErrNoConfigDir when the user's
// configuration folder is unknown.
[[nodiscard]] Result<std::filesystem::path> Dir();

// Writes `data` as the file `name` of the folder (created when missing),
// replacing a file of that name atomically, mode 0644. Returns the name.
[[nodiscard]] Result<std::string> Save(std::string_view name, std::string_view data);

// Deletes the file `name` of the folder; a file that is already gone is no error.
[[nodiscard]] Status Remove(std::string_view name);

// The asset-server middleware that answers GET and HEAD requests below
// "/uploads/" from the folder and hands every other request to the next
// handler. Without a folder (no configuration folder) it logs one warning
// and hands everything on.
platform::http::Middleware Middleware(std::shared_ptr<logger::Logger> log);

}  // namespace tellam::infra::uploads
