#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"

// The update package: a gzip-compressed tar archive holding at its top the
// program "tellam", its display module "tellam-gtk.so" and optionally
// "pagewell", each an x86-64 ELF file, and nothing else.
namespace tellam::infra::updater {

inline const Error ErrPackageUnsupported = Error::New("更新包格式不受支持");
inline const Error ErrPackageUnsafeEntry = Error::New("更新包含有不允许的条目（绝对路径、“..”、链接、设备或管道），已拒绝");
inline const Error ErrPackageTooLarge = Error::New("更新包解压后过大或文件过多，已拒绝");

inline constexpr int kMaxPackageEntries = 100;
inline constexpr int64_t kMaxPackageBytes = int64_t{512} << 20;

// The files a package may hold; the first two are required.
inline constexpr const char* kPackageFiles[] = {"tellam", "tellam-gtk.so", "pagewell"};

struct PackageFile {
    std::string name;
    int64_t size = 0;
};

// Whether `filename` names a package kind the engine unpacks (".tar.gz" in
// any letter case).
bool IsPackageName(std::string_view filename);

// Reads the whole package and checks every entry without writing anything.
[[nodiscard]] Result<std::vector<PackageFile>> CheckPackage(const std::filesystem::path& archive);

// Checks and writes the package's files into `dir` (an empty folder of
// ours), each without set-id bits, and checks each written file again.
[[nodiscard]] Result<std::vector<PackageFile>> UnpackPackage(const std::filesystem::path& archive,
                                                             const std::filesystem::path& dir);

// Whether the file at `path` begins as a 64-bit little-endian x86-64 ELF file.
bool IsX8664Elf(const std::filesystem::path& path);
bool IsX8664ElfHead(std::string_view head);

}  // namespace tellam::infra::updater
