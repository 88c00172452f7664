/*
 * Parses the container's header, sector tables and directory once in Open, then reads named
 * streams on demand to decide whether a document is encrypted. Open fills the object in a fixed
 * order: file size, sector sizes, FAT, directory, mini FAT, each step relying on earlier ones.
 * ReadStream finds a directory entry and ReadChain follows its sectors through ReadAt, which
 * refuses ranges outside the file. IsEncryptedDocument picks its test by extension and answers
 * false for a file that Open refuses.
 */
#include "pagewell/compound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tellam::pagewell {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// Sector numbers above this are markers such as kEndOfChain, not places in the file, so they must
// never be turned into an offset.
constexpr uint32_t kMaxRegular = 0xFFFFFFFA;
constexpr std::size_t kDirEntrySize = 128;

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit in a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

}  // namespace

// The member initialisers run first, so fd_ is -1 here and the assignment finds nothing to close.
CompoundFile::CompoundFile(CompoundFile&& o) noexcept { *this = std::move(o); }

CompoundFile& CompoundFile::operator=(CompoundFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        // The source gives up its descriptor, so exactly one of the two objects closes it.
        fd_ = std::exchange(o.fd_, -1);
        fileSize_ = o.fileSize_;
        sectorSize_ = o.sectorSize_;
        miniSectorSize_ = o.miniSectorSize_;
        miniCutoff_ = o.miniCutoff_;
        fat_ = std::move(o.fat_);
        miniFat_ = std::move(o.miniFat_);
        entries_ = std::move(o.entries_);
    }
    return *this;
}

CompoundFile::~CompoundFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool CompoundFile::ReadAt(uint64_t offset, void* buf, std::size_t n) const {
    // Compared by subtraction, since offset + n could wrap around for a huge offset taken from the
    // file.
    if (offset > fileSize_ || n > fileSize_ - offset) return false;
    auto* out = static_cast<unsigned char*>(buf);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means the file has shrunk since its size was taken; a partial read counts as
        // a failure.
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::string> CompoundFile::ReadChain(uint32_t start, uint64_t size, std::size_t limit,
                                                   bool mini) const {
    std::string out;
    // The size comes from the directory and may be absurd, so the caller's limit caps what is
    // collected.
    const uint64_t want = std::min<uint64_t>(size, limit);
    if (!mini) {
        uint32_t sector = start;
        // A chain longer than the table has a loop in it.
        for (std::size_t steps = 0; out.size() < want; ++steps) {
            // An end marker met here also fails: the chain stopped before delivering the bytes its
            // entry promised.
            if (sector > kMaxRegular || sector >= fat_.size() || steps > fat_.size()) return std::nullopt;
            std::string buf(sectorSize_, '\0');
            // Sector 0 comes after the header, which takes up one sector's space: with 512-byte
            // sectors, sector 3 starts at 2048.
            const uint64_t offset = (static_cast<uint64_t>(sector) + 1) * sectorSize_;
            // The file may end inside its last sector, so a short piece is accepted, but an empty
            // one is not.
            const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(sectorSize_, fileSize_ - std::min(fileSize_, offset)));
            if (n == 0 || !ReadAt(offset, buf.data(), n)) return std::nullopt;
            out.append(buf.data(), n);
            sector = fat_[sector];
        }
        out.resize(static_cast<std::size_t>(want));
        return out;
    }
    // Small streams live in the mini stream, itself the root entry's stream.
    if (entries_.empty()) return std::nullopt;
    const Entry& root = entries_[0];
    uint32_t sector = start;
    for (std::size_t steps = 0; out.size() < want; ++steps) {
        if (sector > kMaxRegular || sector >= miniFat_.size() || steps > miniFat_.size()) return std::nullopt;
        const uint64_t miniOffset = static_cast<uint64_t>(sector) * miniSectorSize_;
        // The root's stream is read from its beginning for each mini sector: mini sector 5 starts
        // at 320, so 384 bytes are fetched and the last 64 kept. Passing false keeps the recursion
        // one level deep. A root stream too short to hold the piece fails the read.
        auto piece = ReadChain(root.start, root.size, static_cast<std::size_t>(miniOffset + miniSectorSize_), false);
        if (!piece || piece->size() < miniOffset + miniSectorSize_) return std::nullopt;
        out.append(piece->data() + miniOffset, miniSectorSize_);
        sector = miniFat_[sector];
    }
    out.resize(static_cast<std::size_t>(want));
    return out;
}

std::optional<CompoundFile> CompoundFile::Open(const std::filesystem::path& path) {
    CompoundFile cf;
    // From here on the destructor closes the descriptor on every early return.
    cf.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (cf.fd_ < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(cf.fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // ReadAt checks against this size, which starts at zero, so it must be set before the first
    // read.
    cf.fileSize_ = static_cast<uint64_t>(st.st_size);
    unsigned char h[512];
    if (!cf.ReadAt(0, h, sizeof h) || std::memcmp(h, kCompoundSignature, sizeof kCompoundSignature) != 0)
        return std::nullopt;
    const uint16_t sectorShift = Le16(h + 0x1E);
    const uint16_t miniShift = Le16(h + 0x20);
    // Only 512-byte or 4096-byte sectors and 64-byte mini sectors pass, which also keeps the
    // shifts below in range.
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) return std::nullopt;
    cf.sectorSize_ = 1u << sectorShift;
    cf.miniSectorSize_ = 1u << miniShift;
    const uint32_t fatSectors = Le32(h + 0x2C);
    const uint32_t firstDir = Le32(h + 0x30);
    cf.miniCutoff_ = Le32(h + 0x38);
    const uint32_t firstMiniFat = Le32(h + 0x3C);
    const uint32_t miniFatSectors = Le32(h + 0x40);
    uint32_t difat = Le32(h + 0x44);
    const uint32_t difatSectors = Le32(h + 0x48);
    const uint64_t sectorsInFile = cf.fileSize_ / cf.sectorSize_;
    // No table can have more sectors than the file holds, so a forged count cannot make the lists
    // below grow beyond the file's size.
    if (fatSectors > sectorsInFile || miniFatSectors > sectorsInFile || difatSectors > sectorsInFile)
        return std::nullopt;

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatList;
    // The 109 numbers of 4 bytes start at 76 and end exactly at byte 512, the end of the header
    // buffer.
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(Le32(h + 0x4C + 4 * i));
    // The last word of a DIFAT sector links to the next one, leaving 127 FAT sector numbers in 512
    // bytes.
    const uint32_t perDifat = cf.sectorSize_ / 4 - 1;
    std::vector<unsigned char> buf(cf.sectorSize_);
    for (uint32_t n = 0; fatList.size() < fatSectors && n < difatSectors; ++n) {
        if (difat > kMaxRegular || !cf.ReadAt((static_cast<uint64_t>(difat) + 1) * cf.sectorSize_, buf.data(), buf.size()))
            return std::nullopt;
        for (uint32_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i) fatList.push_back(Le32(buf.data() + 4 * i));
        difat = Le32(buf.data() + 4 * perDifat);
    }
    if (fatList.size() < fatSectors) return std::nullopt;
    for (uint32_t s : fatList) {
        if (s > kMaxRegular || !cf.ReadAt((static_cast<uint64_t>(s) + 1) * cf.sectorSize_, buf.data(), buf.size()))
            return std::nullopt;
        // The tables are joined in list order, so fat_[n] is the sector that follows sector n.
        for (uint32_t i = 0; i < cf.sectorSize_ / 4; ++i) cf.fat_.push_back(Le32(buf.data() + 4 * i));
    }

    // The directory: a chain of 128-byte entries; version 3 files do not say
    // its length, so the chain decides.
    std::string dir;
    uint32_t s = firstDir;
    // Only the end marker finishes the directory; another special value, a number past the table
    // or a loop makes the file damaged.
    for (std::size_t steps = 0; s != kEndOfChain; ++steps) {
        if (s > kMaxRegular || s >= cf.fat_.size() || steps > cf.fat_.size()) return std::nullopt;
        std::string sec(cf.sectorSize_, '\0');
        if (!cf.ReadAt((static_cast<uint64_t>(s) + 1) * cf.sectorSize_, sec.data(), sec.size())) return std::nullopt;
        dir.append(sec);
        s = cf.fat_[s];
    }
    for (std::size_t off = 0; off + kDirEntrySize <= dir.size(); off += kDirEntrySize) {
        const auto* e = reinterpret_cast<const unsigned char*>(dir.data() + off);
        Entry entry;
        entry.type = e[0x42];
        // The name field holds 64 bytes, so a larger stated length must not reach into the fields
        // after it.
        const uint16_t nameBytes = std::min<uint16_t>(Le16(e + 0x40), 64);
        for (uint16_t i = 0; i + 1 < nameBytes; i += 2) {
            const uint16_t c = Le16(e + i);
            if (c == 0) break;
            entry.name += (c < 0x80) ? static_cast<char>(c) : '?';
        }
        entry.start = Le32(e + 0x74);
        // With 512-byte sectors only the low half of the size field is used; the high half is
        // ignored.
        entry.size = sectorShift == 9 ? Le32(e + 0x78) : Le64(e + 0x78);
        cf.entries_.push_back(std::move(entry));
    }
    // ReadChain takes entry 0 as the owner of the mini stream, so anything but a root there is
    // refused.
    if (cf.entries_.empty() || cf.entries_[0].type != 5) return std::nullopt;

    // The mini FAT is itself stored in ordinary sectors, so this read needs the finished fat_.
    if (miniFatSectors > 0) {
        auto mf = cf.ReadChain(firstMiniFat, static_cast<uint64_t>(miniFatSectors) * cf.sectorSize_,
                               static_cast<std::size_t>(miniFatSectors) * cf.sectorSize_, false);
        if (!mf) return std::nullopt;
        for (std::size_t i = 0; i + 4 <= mf->size(); i += 4)
            cf.miniFat_.push_back(Le32(reinterpret_cast<const unsigned char*>(mf->data() + i)));
    }
    // The result takes over the descriptor by a move, leaving the local object with nothing to
    // close.
    return cf;
}

bool CompoundFile::HasEntry(const std::string& name) const {
    for (const Entry& e : entries_) {
        if ((e.type == 1 || e.type == 2) && e.name == name) return true;
    }
    return false;
}

std::optional<std::string> CompoundFile::ReadStream(const std::string& name, std::size_t limit) const {
    for (const Entry& e : entries_) {
        // The stream's full size, not the limit, decides where it lives: reading 12 bytes of a
        // large stream still follows the ordinary chain. With duplicate names the first stream
        // wins.
        if (e.type == 2 && e.name == name) return ReadChain(e.start, e.size, limit, e.size < miniCutoff_);
    }
    return std::nullopt;
}

namespace {

// A ".doc": the flags word of the file information block, fEncrypted.
bool WordEncrypted(const CompoundFile& cf) {
    // The flags word sits at bytes 10 and 11, so 12 bytes are enough.
    auto fib = cf.ReadStream("WordDocument", 12);
    if (!fib || fib->size() < 12) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(fib->data());
    return Le16(p) == 0xA5EC && (Le16(p + 10) & 0x0100) != 0;
}

// An ".xls": a FILEPASS record among the workbook globals, which end at the
// first EOF record.
bool WorkbookEncrypted(const CompoundFile& cf) {
    constexpr uint16_t kFilePass = 0x002F;
    constexpr uint16_t kEof = 0x000A;
    constexpr std::size_t kScan = 1 << 20;
    auto wb = cf.ReadStream("Workbook", kScan);
    // The second name is also tried when the first stream exists but cannot be read.
    if (!wb) wb = cf.ReadStream("Book", kScan);
    if (!wb) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(wb->data());
    for (std::size_t off = 0; off + 4 <= wb->size();) {
        const uint16_t type = Le16(p + off);
        const uint16_t len = Le16(p + off + 2);
        if (type == kFilePass) return true;
        if (type == kEof) return false;
        // The length excludes the 4-byte record header, so even an empty record moves the scan
        // forward and the loop ends.
        off += 4 + len;
    }
    return false;
}

}  // namespace

bool IsEncryptedDocument(const std::filesystem::path& path, const std::string& ext) {
    auto cf = CompoundFile::Open(path);
    if (!cf) return false;
    if (ext == ".docx" || ext == ".docm" || ext == ".xlsx" || ext == ".xlsm") return cf->HasEntry("EncryptionInfo");
    if (ext == ".doc") return WordEncrypted(*cf);
    if (ext == ".xls") return WorkbookEncrypted(*cf);
    return false;
}

}  // namespace tellam::pagewell
