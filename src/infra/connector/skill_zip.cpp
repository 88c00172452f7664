#include "infra/connector/skill_zip.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace tellam::infra::connector {

namespace {

const Error ErrZipWrite = Error::New("生成技能压缩包失败");

Error ZipError(zip_error_t* e) { return Error::WithDetail(ErrZipWrite.Text(), zip_error_strerror(e)); }
Error ZipError(zip_t* z) { return Error::WithDetail(ErrZipWrite.Text(), zip_strerror(z)); }

std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> out;
    while (true) {
        const auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return out;
        path.remove_prefix(slash + 1);
    }
}

// The path below the skill's folder, or empty when the file lies outside
// it (or names a folder's parent, which would unpack outside it).
std::string_view Relative(std::string_view path) {
    if (!path.starts_with(kSkillRoot) || !path.substr(kSkillRoot.size()).starts_with('/')) return {};
    std::string_view rel = path.substr(kSkillRoot.size() + 1);
    for (std::string_view part : Components(rel))
        if (part.empty() || part == "." || part == "..") return {};
    return rel;
}

std::string WithVersion(std::string_view text, std::string_view version) {
    std::string out;
    out.reserve(text.size());
    while (true) {
        const auto at = text.find(kVersionPlaceholder);
        out.append(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        out.append(version);
        text.remove_prefix(at + kVersionPlaceholder.size());
    }
}

uint16_t Read16(const std::string& b, std::size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t Read32(const std::string& b, std::size_t at) { return uint32_t(Read16(b, at)) | uint32_t(Read16(b, at + 2)) << 16; }

// libzip stamps every entry with a time and turns a DOS date of 0 back into
// 1980-01-01 on writing, so the zero date and time are set in the finished
// archive: at each entry's local header and at its central directory record.
Status ClearEntryTimes(std::string& zip) {
    const Error bad = Error::WithDetail(ErrZipWrite.Text(), "压缩包结构异常");
    if (zip.size() < 22 || Read32(zip, zip.size() - 22) != 0x06054b50) return Fail(bad);
    const std::size_t end = zip.size() - 22;
    const uint16_t count = Read16(zip, end + 10);
    std::size_t at = Read32(zip, end + 16);
    for (uint16_t i = 0; i < count; ++i) {
        if (at + 46 > end || Read32(zip, at) != 0x02014b50) return Fail(bad);
        const std::size_t local = Read32(zip, at + 42);
        if (local + 30 > zip.size() || Read32(zip, local) != 0x04034b50) return Fail(bad);
        std::fill_n(zip.begin() + std::ptrdiff_t(at + 12), 4, '\0');
        std::fill_n(zip.begin() + std::ptrdiff_t(local + 10), 4, '\0');
        at += 46 + std::size_t(Read16(zip, at + 28)) + Read16(zip, at + 30) + Read16(zip, at + 32);
    }
    return Ok();
}

Result<std::string> ReadAll(zip_source_t* src) {
    if (zip_source_open(src) < 0) return Fail(ZipError(zip_source_error(src)));
    std::string out;
    char buf[16384];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    const bool failed = n < 0;
    Error err = failed ? ZipError(zip_source_error(src)) : ErrZipWrite;
    zip_source_close(src);
    if (failed) return Fail(err);
    return out;
}

}  // namespace

Result<std::string> BuildSkillZip(std::span<const SkillFile> files, std::string_view version) {
    std::vector<const SkillFile*> order;
    for (const SkillFile& f : files) {
        if (Relative(f.path).empty()) return Fail(Error::New("技能文件路径异常：" + std::string(f.path)));
        order.push_back(&f);
    }
    // A walk of the folder visits names in order at each level, so compare
    // by path components: "a/b" comes before "a-b" though '-' < '/'.
    std::ranges::sort(order, [](const SkillFile* a, const SkillFile* b) {
        return std::ranges::lexicographical_compare(Components(a->path), Components(b->path));
    });

    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (buffer == nullptr) {
        Error e = ZipError(&zerr);
        zip_error_fini(&zerr);
        return Fail(e);
    }
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (z == nullptr) {
        Error e = ZipError(&zerr);
        zip_error_fini(&zerr);
        zip_source_free(buffer);
        return Fail(e);
    }
    zip_error_fini(&zerr);
    // The buffer outlives the archive's close, which writes into it.
    zip_source_keep(buffer);

    // Each entry's bytes are read when the archive is closed.
    std::deque<std::string> contents;
    for (const SkillFile* f : order) {
        contents.push_back(WithVersion(f->data, version));
        const std::string name = std::string(kSkillFolder) + std::string(Relative(f->path));
        zip_source_t* s = zip_source_buffer(z, contents.back().data(), contents.back().size(), 0);
        zip_int64_t index = s == nullptr ? -1 : zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (s != nullptr) zip_source_free(s);
            Error e = ZipError(z);
            zip_discard(z);
            zip_source_free(buffer);
            return Fail(e);
        }
        if (zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0) {
            Error e = ZipError(z);
            zip_discard(z);
            zip_source_free(buffer);
            return Fail(e);
        }
    }
    if (zip_close(z) < 0) {
        Error e = ZipError(z);
        zip_discard(z);
        zip_source_free(buffer);
        return Fail(e);
    }
    auto bytes = ReadAll(buffer);
    zip_source_free(buffer);
    if (!bytes) return Fail(bytes.error());
    if (auto st = ClearEntryTimes(*bytes); !st) return Fail(st.error());
    return std::move(*bytes);
}

}  // namespace tellam::infra::connector
