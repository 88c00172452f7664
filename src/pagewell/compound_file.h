#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tellam::pagewell {

// A reader of the compound file format (the container of ".doc", ".xls" and
// of encrypted OOXML documents), just deep enough to tell whether a document
// is encrypted before any office program sees it. It reads sectors on demand
// and trusts nothing in the file: every chain is bounded by the file's size.
class CompoundFile {
public:
    // Nothing when `path` is not a compound file or its header or tables
    // are damaged.
    static std::optional<CompoundFile> Open(const std::filesystem::path& path);

    // Whether a stream or storage of this name (ASCII, compared exactly) is
    // anywhere in the directory.
    bool HasEntry(const std::string& name) const;
    // The first `limit` bytes (or fewer) of the stream `name`, or nothing
    // when there is no such stream or its chain is broken.
    std::optional<std::string> ReadStream(const std::string& name, std::size_t limit) const;

    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) noexcept;
    ~CompoundFile();

private:
    struct Entry {
        std::string name;  // ASCII letters of the UTF-16 name; others as '?'
        uint8_t type = 0;  // 1 storage, 2 stream, 5 root
        uint32_t start = 0;
        uint64_t size = 0;
    };
    CompoundFile() = default;
    bool ReadAt(uint64_t offset, void* buf, std::size_t n) const;
    std::optional<std::string> ReadChain(uint32_t start, uint64_t size, std::size_t limit, bool mini) const;

    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint32_t sectorSize_ = 512;
    uint32_t miniSectorSize_ = 64;
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<Entry> entries_;
};

// Whether a document is encrypted, judged from its container: an OOXML name
// (".docx", ".docm", ".xlsx", ".xlsm") whose file is a compound file holding
// "EncryptionInfo"; a ".doc" whose file information block is marked
// encrypted; an ".xls" whose workbook stream carries a FILEPASS record.
// `ext` is lower-case with its dot.
bool IsEncryptedDocument(const std::filesystem::path& path, const std::string& ext);

// The compound file signature, D0 CF 11 E0 A1 B1 1A E1.
inline constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace tellam::pagewell
