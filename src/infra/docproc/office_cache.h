#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

// The office path of the document processor: the content check of Word and
// Excel files and the helpers of the office PDF cache, whose entries live in
// "v1/<engine>/<sha256>.pdf" below the cache folder, each with its record
// "<sha256>.meta.json".
namespace tellam::infra::docproc {

// A refusal when the file's first bytes contradict its (lower-cased)
// extension: OOXML is a ZIP file, and a compound file there is an encrypted
// one; ".doc" and ".xls" are compound files.
std::optional<tellam::Error> sniffOffice(std::string_view ext, const std::filesystem::path& path);

// The refusal that a failed conversion becomes.
tellam::Error mapConversionError(const tellam::Error& err);

// Copies `src` to `dst` through "<dst>.tmp" and a rename; the bytes copied.
[[nodiscard]] Result<int64_t> copyFileAtomic(const std::filesystem::path& src, const std::filesystem::path& dst);

// The engine folder's name for an engine identifier: ASCII letters, digits,
// "-" and "_" only, "office" when nothing remains.
std::string sanitizeEngine(std::string_view engine);

// Whether a cached result of `engine` serves the preference: "wps" takes only
// WPS results, "ms-office" only Microsoft Office ones, anything else all.
bool engineAllowed(std::string_view preference, std::string_view engine);

}  // namespace tellam::infra::docproc
