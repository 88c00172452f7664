/*
 * Takes the page numbers of a write-ahead log's last commit straight from its frame headers, and
 * counts pages by the table or index they belong to. The log is read as a plain file, while the
 * owners come from a query on an open database. PagesByOwner joins the two by page number, so both
 * must describe the same state of the same database.
 */
#include "testing/wal_pages.h"

#include <fstream>

#include <fmt/format.h>

namespace tellam::testing {

namespace {

constexpr size_t kLogHeader = 32;
constexpr size_t kFrameHeader = 24;

uint32_t BigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

Result<std::vector<uint32_t>> NewestCommitPages(const std::filesystem::path& wal) {
    std::ifstream in(wal, std::ios::binary);
    if (!in) return Fail(fmt::format("cannot open {}", wal.string()));
    unsigned char head[kLogHeader];
    // A log too short for its header counts as one without commits, not as an error.
    if (!in.read(reinterpret_cast<char*>(head), kLogHeader)) return std::vector<uint32_t>{};
    const uint32_t magic = BigEndian(head);
    if (magic != 0x377f0682 && magic != 0x377f0683) return Fail(fmt::format("{} is no write-ahead log", wal.string()));
    const uint32_t pageSize = BigEndian(head + 8) == 1 ? 65536 : BigEndian(head + 8);
    const uint32_t salt1 = BigEndian(head + 16), salt2 = BigEndian(head + 20);

    // Every frame of the log's current start, and where its commits end.
    std::vector<uint32_t> pages;
    // Both are counts into `pages`. After commits of 3 and 2 frames they are 5 and 3, so the
    // result is entries 3 and 4; frames after the last commit are left out, and without a commit
    // the range is empty.
    size_t lastCommitEnd = 0, commitBefore = 0;
    unsigned char frame[kFrameHeader];
    // With 4096-byte pages the frames start at 32, 4152, 8272 and so on.
    for (std::streamoff at = kLogHeader;; at += static_cast<std::streamoff>(kFrameHeader + pageSize)) {
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(frame), kFrameHeader)) break;
        if (BigEndian(frame + 8) != salt1 || BigEndian(frame + 12) != salt2) break;
        pages.push_back(BigEndian(frame));
        // A commit's last frame carries the database's size after it.
        if (BigEndian(frame + 4) != 0) {
            commitBefore = lastCommitEnd;
            lastCommitEnd = pages.size();
        }
    }
    return std::vector<uint32_t>(pages.begin() + static_cast<std::ptrdiff_t>(commitBefore),
                                 pages.begin() + static_cast<std::ptrdiff_t>(lastCommitEnd));
}

Result<std::unordered_map<uint32_t, std::string>> PageOwners(platform::sql::Executor& db) {
    auto rows = TL_TRY(db.Query("SELECT pageno, name FROM dbstat"));
    std::unordered_map<uint32_t, std::string> out;
    out.reserve(rows.rows.size());
    for (const auto& r : rows.rows) out.emplace(static_cast<uint32_t>(r.Get<int64_t>(0)), r.Get<std::string>(1));
    return out;
}

std::map<std::string, int> PagesByOwner(const std::vector<uint32_t>& pages,
                                        const std::unordered_map<uint32_t, std::string>& owners) {
    std::map<std::string, int> out;
    for (uint32_t p : pages) {
        auto it = owners.find(p);
        ++out[it == owners.end() ? "(free list)" : it->second];
    }
    return out;
}

}  // namespace tellam::testing
