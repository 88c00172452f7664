/*
 * Runs RotatingFileSink against real files in a temporary folder: each test appends records, then
 * reads the folder back and compares contents, names or modes. Rotation points follow from the
 * record sizes and rotated names from an injected clock, so the expected files can be worked out
 * by hand. Deleting and compressing happen on the sink's background thread, so tests that depend
 * on the result call WaitIdle before they list the folder. A clock lives in the fixture or is
 * declared ahead of its sink, because the sink has to be destroyed first.
 */
#include "infra/logger/rotating_file_sink.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::infra::logger {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Clock = std::chrono::system_clock;

// 2024-05-01T02:03:04.005Z
const Clock::time_point kT0 = Clock::from_time_t(1714528984) + std::chrono::milliseconds(5);

// The mask drops the file type bits that stat also reports, so the result compares directly with
// values such as 0600. EXPECT is used because gtest's ASSERT macros need a function that returns
// void.
mode_t ModeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

std::string Slurp(const fs::path& p) {
    auto data = platform::fs::ReadFile(p);
    EXPECT_TRUE(data) << p;
    return data ? *data : std::string();
}

// Splits at line feeds and drops them. After the loop `start` sits just past the last line feed,
// so it equals the text size only when the final record is complete: "a\nb\n" ends with start 4 of
// 4, while "a\nb" stops at 2 of 3 and fails the check.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        out.push_back(text.substr(start, nl - start));
    }
    EXPECT_EQ(start, text.size()) << "the file ends inside a record";
    return out;
}

std::string Gunzip(const fs::path& p) {
    gzFile gz = gzopen(p.c_str(), "rb");
    EXPECT_NE(gz, nullptr) << p;
    if (gz == nullptr) return {};
    std::string out;
    char buf[4096];
    // gzread returns 0 at the end and -1 on an error, and both end the loop. A damaged file
    // therefore yields the bytes read so far, and the caller's comparison exposes the difference.
    for (int n; (n = gzread(gz, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    gzclose(gz);
    return out;
}

class RotatingFileSinkTest : public ::testing::Test {
protected:
    fs::path Dir() const { return tmp_.path() / "logs"; }
    fs::path LogPath() const { return Dir() / "app.log"; }

    // Rotated file names in the log folder, sorted (oldest first).
    std::vector<std::string> Backups() const {
        std::vector<std::string> out;
        // The iterator throws when the folder does not exist, so call this only once the folder
        // has been created. Its order is unspecified, hence the sort; the fixed-width time in the
        // names makes text order equal time order.
        for (const auto& e : fs::directory_iterator(Dir())) {
            if (e.path().filename() != "app.log") out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Options with a size limit and a clock that steps one second per call,
    // so every rotation gets a distinct, predictable name.
    RotatingFileSink::Options Small(int64_t limit) {
        RotatingFileSink::Options o;
        o.maxSizeBytes = limit;
        // The options hold only a pointer. The clock is a fixture member, so it outlives a sink
        // that is local to a test body.
        o.clock = &stepping_;
        return o;
    }

    // "rec-0007-xxxxxxxx\n": numbered records of a fixed size.
    static std::string Record(int i, size_t size = 50) {
        std::string r = fmt::format("rec-{:04}-", i);
        // `size` includes the line feed. The prefix takes 9 characters, so the default of 50 gives
        // 40 "x" and a line feed, and a size below 10 would cut into the number.
        r.resize(size - 1, 'x');
        return r + '\n';
    }

    // Steps one second at every reading.
    class SteppingClock final : public base::Clock {
    public:
        TimePoint Now() const override { return kT0 + std::chrono::seconds(ticks_++); }

    private:
        // Mutable because Now() is const, and atomic because both appending threads and the
        // background clean-up may read the clock.
        mutable std::atomic<int> ticks_{0};
    };

    testing::TempDir tmp_;
    SteppingClock stepping_;
};

TEST_F(RotatingFileSinkTest, OpensAtFirstRecordWithPrivateFileInNewFolder) {
    RotatingFileSink sink(LogPath(), Small(1000));
    EXPECT_FALSE(fs::exists(Dir())) << "nothing is created before the first record";

    ASSERT_TRUE(sink.Append("one\n"));
    ASSERT_TRUE(sink.Append("two\n"));
    EXPECT_TRUE(fs::is_directory(Dir()));
    EXPECT_EQ(ModeOf(LogPath()), 0600);
    EXPECT_EQ(Slurp(LogPath()), "one\ntwo\n");
}

TEST_F(RotatingFileSinkTest, AppendsToExistingFileAcrossStarts) {
    ASSERT_TRUE(platform::fs::EnsureDir(Dir()));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(LogPath(), "earlier\n", platform::fs::FileMode::Shared));
    {
        RotatingFileSink sink(LogPath(), Small(1000));
        ASSERT_TRUE(sink.Append("first run\n"));
    }
    // The first sink is gone by now, so this one has to find the existing content and continue
    // after it, as a restarted process would.
    RotatingFileSink sink(LogPath(), Small(1000));
    ASSERT_TRUE(sink.Append("second run\n"));
    EXPECT_EQ(Slurp(LogPath()), "earlier\nfirst run\nsecond run\n");
    EXPECT_EQ(ModeOf(LogPath()), 0644) << "an existing file keeps its mode";
    EXPECT_TRUE(Backups().empty());
}

TEST_F(RotatingFileSinkTest, ExistingFileNearTheLimitRotatesBeforeTheFirstRecord) {
    ASSERT_TRUE(platform::fs::EnsureDir(Dir()));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(LogPath(), std::string(90, 'o') + "\n", platform::fs::FileMode::Private));
    RotatingFileSink sink(LogPath(), Small(100));
    // The file already holds 91 bytes, and 20 more would make 111, over the limit of 100. The sink
    // must therefore count the existing size when it opens the file, not start from zero.
    ASSERT_TRUE(sink.Append(Record(0, 20)));
    EXPECT_EQ(Slurp(LogPath()), Record(0, 20));
    ASSERT_EQ(Backups().size(), 1u);
}

TEST_F(RotatingFileSinkTest, RotatesBeforeExceedingLimitAndKeepsTheOldMode) {
    RotatingFileSink sink(LogPath(), Small(100));
    ASSERT_TRUE(sink.Append(Record(0)));
    ASSERT_TRUE(sink.Append(Record(1)));  // exactly at the limit: no rotation yet
    EXPECT_TRUE(Backups().empty());
    // Changes the mode behind the sink's back. The next file can only come out as 0640 if rotation
    // takes the mode from the current file instead of using the 0600 of a new log.
    ASSERT_EQ(::chmod(LogPath().c_str(), 0640), 0);

    // The file is full at 50 + 50 = 100 bytes, so this record would bring it to 150 and has to go
    // into a fresh file.
    ASSERT_TRUE(sink.Append(Record(2)));
    sink.WaitIdle();
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_EQ(Slurp(Dir() / Backups()[0]), Record(0) + Record(1));
    EXPECT_EQ(Slurp(LogPath()), Record(2));
    EXPECT_EQ(ModeOf(LogPath()), 0640);
    EXPECT_EQ(ModeOf(Dir() / Backups()[0]), 0640);
}

TEST_F(RotatingFileSinkTest, RefusesARecordLargerThanTheLimit) {
    RotatingFileSink sink(LogPath(), Small(50));
    // 51 bytes against a limit of 50: no rotation could make room for it. The missing log file
    // checked below shows that the size is tested before anything is opened.
    auto st = sink.Append(std::string(50, 'a') + "\n");
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().Text(), HasSubstr("超过"));
    EXPECT_FALSE(fs::exists(LogPath()));

    ASSERT_TRUE(sink.Append(Record(0)));  // exactly the limit is fine
    EXPECT_EQ(Slurp(LogPath()), Record(0));
    // Through the Sink interface a refused record is dropped silently.
    sink.Write(Level::Info, std::string(80, 'b'));
    EXPECT_EQ(Slurp(LogPath()), Record(0));
}

TEST_F(RotatingFileSinkTest, BackupNamesCarryTheRotationTimeInUtcOrLocalTime) {
    struct Case {
        bool localtime;
        std::vector<std::string> names;
    };
    // TZ is Asia/Shanghai (+08:00) in tests. Both rotations happen at the same
    // millisecond; the second name moves on by one millisecond instead of
    // overwriting the first backup.
    for (const Case& c : {
             Case{false, {"app-2024-05-01T02-03-04.005.log", "app-2024-05-01T02-03-04.006.log"}},
             Case{true, {"app-2024-05-01T10-03-04.005.log", "app-2024-05-01T10-03-04.006.log"}},
         }) {
        SCOPED_TRACE(c.localtime);
        // Both cases share one folder, so the backups of the previous case must go first. Its sink
        // was already destroyed at the end of that loop round.
        fs::remove_all(Dir());
        RotatingFileSink::Options o;
        o.maxSizeBytes = 50;
        o.localtime = c.localtime;
        base::FakeClock clock(kT0);
        o.clock = &clock;
        RotatingFileSink sink(LogPath(), o);
        // Each record fills a file exactly, so the second and the third append each rotate, and
        // the fake clock stands still at kT0 for both.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(sink.Append(Record(i)));
        sink.WaitIdle();
        EXPECT_EQ(Backups(), c.names);
    }
}

TEST_F(RotatingFileSinkTest, KeepsOnlyTheNewestBackups) {
    auto o = Small(1000);
    o.maxBackups = 2;
    RotatingFileSink sink(LogPath(), o);
    const int n = 100;  // 5000 bytes: four rotations of a 1000-byte file
    for (int i = 0; i < n; ++i) ASSERT_TRUE(sink.Append(Record(i)));
    sink.WaitIdle();

    auto backups = Backups();
    ASSERT_EQ(backups.size(), 2u);
    // The survivors and app.log hold the last records without a gap.
    std::string kept = Slurp(Dir() / backups[0]) + Slurp(Dir() / backups[1]) + Slurp(LogPath());
    std::string expected;
    // A file holds 20 records, so 100 records make four backups and a full app.log. Two backups
    // plus app.log keep 3 * 20 = 60 records, numbers 40 to 99.
    for (int i = n - 60; i < n; ++i) expected += Record(i);
    EXPECT_EQ(kept, expected);
}

TEST_F(RotatingFileSinkTest, DeletesBackupsOlderThanMaxAgeByTheTimeInTheirName) {
    ASSERT_TRUE(platform::fs::EnsureDir(Dir()));
    auto stamp = [](Clock::time_point t) {
        time_t tt = Clock::to_time_t(t);
        struct tm tm{};
        gmtime_r(&tt, &tm);
        char buf[32];
        strftime(buf, sizeof buf, "%Y-%m-%dT%H-%M-%S", &tm);
        return fmt::format("app-{}.000.log", buf);
    };
    const auto day = std::chrono::hours(24);
    const std::string old_plain = stamp(kT0 - 10 * day);
    const std::string old_gz = stamp(kT0 - 6 * day) + ".gz";
    const std::string recent = stamp(kT0 - 4 * day);
    // All five files are written now, so their modification times cannot tell them apart; only the
    // name can. With a limit of 5 days the ones stamped 10 and 6 days back must go, and the one 4
    // days back stays. The last two names carry no rotation time, so the clean-up must leave them
    // alone.
    for (const std::string& name : {old_plain, old_gz, recent, std::string("app-notatime.log"), std::string("other.log")}) {
        std::ofstream(Dir() / name) << "x\n";
    }

    RotatingFileSink::Options o;
    o.maxAgeDays = 5;
    base::FakeClock clock(kT0);
    o.clock = &clock;
    RotatingFileSink sink(LogPath(), o);
    ASSERT_TRUE(sink.Append("start\n"));  // the first open runs the clean-up
    sink.WaitIdle();
    EXPECT_THAT(Backups(), ElementsAre(recent, "app-notatime.log", "other.log"));
}

TEST_F(RotatingFileSinkTest, CompressesRotatedFilesAndDeletesTheOriginals) {
    auto o = Small(100);
    o.compress = true;
    RotatingFileSink sink(LogPath(), o);
    // Two records fill a file, so records 2 and 4 trigger the rotations and record 4 stays alone
    // in app.log, uncompressed.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sink.Append(Record(i)));
    sink.WaitIdle();

    auto backups = Backups();
    ASSERT_EQ(backups.size(), 2u);
    for (const auto& b : backups) {
        EXPECT_TRUE(b.ends_with(".log.gz")) << b;
        EXPECT_EQ(ModeOf(Dir() / b), 0600);
    }
    EXPECT_EQ(Gunzip(Dir() / backups[0]), Record(0) + Record(1));
    EXPECT_EQ(Gunzip(Dir() / backups[1]), Record(2) + Record(3));
    EXPECT_EQ(Slurp(LogPath()), Record(4));
}

TEST_F(RotatingFileSinkTest, RecordsFromManyThreadsStayWholeAndInOrder) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 250;
    constexpr int64_t kLimit = 4096;
    RotatingFileSink sink(LogPath(), Small(kLimit));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&sink, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Varying sizes so that records straddle every rotation point.
                std::string r = fmt::format("t{}-{:04}-", t, i);
                // The padding length, 10 to 99, follows from the thread and record numbers, so the
                // reader can recompute it: thread 2, record 1 gets 10 + 9 = 19. A torn or mixed
                // line would miss that length.
                r.append(static_cast<size_t>(10 + (i * 7 + t) % 90), 'y');
                sink.Write(Level::Info, r);
            }
        });
    }
    for (auto& th : threads) th.join();
    sink.WaitIdle();

    auto files = Backups();
    // Appended after the sort, since app.log holds the newest records and the order check below
    // needs the files from oldest to newest.
    files.push_back("app.log");
    std::vector<int> next(kThreads, 0);
    int total = 0;
    for (const auto& f : files) {
        EXPECT_LE(static_cast<int64_t>(fs::file_size(Dir() / f)), kLimit) << f;
        for (const auto& line : Lines(Slurp(Dir() / f))) {
            int t = -1, i = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "t%d-%d-", &t, &i), 2) << line;
            // Must end the test on failure, because `t` is used as an index into `next` right
            // after.
            ASSERT_TRUE(t >= 0 && t < kThreads) << line;
            // The counter runs on across files, so a record lost, repeated or swapped at a
            // rotation shows up here.
            EXPECT_EQ(i, next[t]++) << "records of one thread arrive in order";
            size_t pad = line.size() - line.find_last_of('-') - 1;
            EXPECT_EQ(pad, static_cast<size_t>(10 + (i * 7 + t) % 90)) << line;
            ++total;
        }
    }
    EXPECT_EQ(total, kThreads * kPerThread);
}

}  // namespace
}  // namespace tellam::infra::logger
