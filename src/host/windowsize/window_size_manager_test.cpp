/*
 * Tests the size memory against real files in a temporary data folder. Most tests build the
 * manager with a ManualFlushTimer, so the deferred write happens exactly when Fire is called, and
 * check the file's text, the log records in a memory sink and Lookup. The last test goes through
 * NewManager and its real timer thread. Write failures are injected through a switch in the file
 * layer.
 */
#include "host/windowsize/window_size_manager.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "host/windowsize/manual_flush_timer.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::host::windowsize {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class WindowSizeManagerTest : public ::testing::Test {
protected:
    // The fault setting lives outside the fixture, so it is put back even when a test stops at a
    // failed assertion.
    void TearDown() override { platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::None); }

    fs::path File() const { return data_.data_dir() / "windowsize.json"; }

    void WriteFile(const std::string& text) {
        fs::create_directories(data_.data_dir());
        std::ofstream(File(), std::ios::binary) << text;
    }

    // Any read failure gives the marker, so a comparison shows it as a plain text difference.
    std::string ReadBack() const {
        auto text = platform::fs::ReadFile(File());
        return text ? *text : "<missing>";
    }

    // The manager owns the timer; timer_ only points into it. It is valid while the manager from
    // the latest Make lives, and a further Make redirects it.
    std::unique_ptr<WindowSizeManager> Make(fs::path path) {
        auto t = std::make_unique<ManualFlushTimer>();
        timer_ = t.get();
        return std::make_unique<WindowSizeManager>(log_, std::move(path), std::move(t));
    }
    std::unique_ptr<WindowSizeManager> Make() { return Make(File()); }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (auto& r : sink_->Records()) out.push_back(r["msg"].get<std::string>());
        return out;
    }

    testing::ScopedDataDir data_;
    std::shared_ptr<infra::logger::MemorySink> sink_ = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log_ = std::make_shared<infra::logger::Logger>(sink_);
    ManualFlushTimer* timer_ = nullptr;
};

TEST_F(WindowSizeManagerTest, LoadsTheRememberedSizes) {
    WriteFile(R"({"main": {"width": 1280, "height": 800}, "member-detail": {"width": 0, "height": 600},
                 "legacy": null, "other": {"width": 5, "extra": true}})");
    auto m = Make();
    EXPECT_EQ(m->Lookup("main"), (Size{1280, 800}));
    EXPECT_EQ(m->Lookup("member-detail"), (Size{0, 600}));
    // A null entry is present with size 0x0, unlike an absent key, which gives nullopt. Loading
    // also keeps sizes with a zero side, which Record would ignore.
    EXPECT_EQ(m->Lookup("legacy"), (Size{0, 0}));
    EXPECT_EQ(m->Lookup("other"), (Size{5, 0}));
    EXPECT_EQ(m->Lookup("settings"), std::nullopt);
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(WindowSizeManagerTest, MissingOrNullFileGivesAnEmptyMemoryQuietly) {
    EXPECT_EQ(Make()->Lookup("main"), std::nullopt);
    WriteFile("null");
    EXPECT_EQ(Make()->Lookup("main"), std::nullopt);
    EXPECT_THAT(Messages(), IsEmpty());
    // A file holding null is valid and stays, where a damaged one would be deleted.
    EXPECT_TRUE(fs::exists(File()));
}

TEST_F(WindowSizeManagerTest, DamagedFileIsDeletedAndTheNextResizeWritesAFreshOne) {
    // The texts fail at different steps: broken JSON, a top level that is no object, a string and
    // a fraction as width, an entry that is no object, and a number too large for int.
    for (const char* text : {"{", "[1,2]", R"({"main": {"width": "wide"}})", R"({"main": {"width": 1.5}})",
                             R"({"main": 3})", R"({"main": {"width": 99999999999}})"}) {
        // A new sink for each text, so that exactly one record can be expected each time.
        sink_ = std::make_shared<infra::logger::MemorySink>();
        log_ = std::make_shared<infra::logger::Logger>(sink_);
        WriteFile(text);
        auto m = Make();
        EXPECT_EQ(m->Lookup("main"), std::nullopt) << text;
        EXPECT_FALSE(fs::exists(File())) << text;
        ASSERT_THAT(sink_->Records(), SizeIs(1)) << text;
        auto rec = sink_->Records()[0];
        EXPECT_EQ(rec["msg"], "窗口尺寸记忆文件损坏，已丢弃");
        EXPECT_EQ(rec["file"], File().string());
        EXPECT_FALSE(rec["error"].get<std::string>().empty());
    }
    auto m = Make();
    m->Record("main", 900, 700);
    timer_->Fire();
    // The exact text pins the format: two-space indentation, width before height, no line break at
    // the end.
    EXPECT_EQ(ReadBack(), "{\n  \"main\": {\n    \"width\": 900,\n    \"height\": 700\n  }\n}");
}

TEST_F(WindowSizeManagerTest, UnreadableFileIsKeptAndWarned) {
    // Reading a folder fails with something other than "not found", which is the case that warns
    // but deletes nothing.
    fs::create_directories(File());  // a folder where the file should be
    auto m = Make();
    EXPECT_EQ(m->Lookup("main"), std::nullopt);
    ASSERT_THAT(sink_->Records(), SizeIs(1));
    EXPECT_EQ(sink_->Records()[0]["msg"], "读取窗口尺寸记忆失败，本次不恢复");
    EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(WindowSizeManagerTest, ChangesAreWrittenTogetherByOneDeferredWrite) {
    auto m = Make();
    m->Record("main", 1200, 800);
    EXPECT_TRUE(timer_->Armed());
    EXPECT_EQ(timer_->Delay(), 400ms);
    m->Record("main", 1210, 805);  // still within the same window of changes
    m->Record("updater", 520, 660);
    m->Record("updater", 520, 660);
    // Three of the four calls changed a size, yet only the first armed the timer, as a write was
    // already pending.
    EXPECT_EQ(timer_->Arms(), 1);
    EXPECT_FALSE(fs::exists(File())) << "nothing is written before the timer runs";

    timer_->Fire();
    // The write carries the values at firing time: 1210x805, not the 1200x800 that armed it.
    EXPECT_EQ(ReadBack(),
              "{\n  \"main\": {\n    \"width\": 1210,\n    \"height\": 805\n  },\n"
              "  \"updater\": {\n    \"width\": 520,\n    \"height\": 660\n  }\n}");
    struct stat st{};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The flush creates both the file and its folder, open to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(data_.data_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Clean again: the same size arms nothing, a new one arms a new write.
    m->Record("main", 1210, 805);
    EXPECT_EQ(timer_->Arms(), 1);
    m->Record("main", 1300, 805);
    EXPECT_EQ(timer_->Arms(), 2);
}

TEST_F(WindowSizeManagerTest, SizesWithoutAreaAreIgnored) {
    auto m = Make();
    // One side at zero or below is enough to ignore a size, whichever side it is.
    for (auto [w, h] : {std::pair{0, 600}, {800, 0}, {-1, 600}, {800, -5}}) m->Record("main", w, h);
    EXPECT_EQ(m->Lookup("main"), std::nullopt);
    EXPECT_FALSE(timer_->Armed());
}

TEST_F(WindowSizeManagerTest, FailedWriteKeepsTheOldFileAndTheNextChangeTriesAgain) {
    auto m = Make();
    m->Record("main", 1000, 700);
    timer_->Fire();
    const std::string before = ReadBack();

    for (auto fault : {platform::fs::WriteFault::Create, platform::fs::WriteFault::Write,
                       platform::fs::WriteFault::Sync, platform::fs::WriteFault::Rename}) {
        platform::fs::SetWriteFaultForTesting(fault);
        // The width must differ each time, 1001 to 1004, because an unchanged size arms nothing
        // and Fire would have no write to run. Memory keeps growing while the file stays at 1000.
        m->Record("main", m->Lookup("main")->Width + 1, 700);
        timer_->Fire();
        EXPECT_EQ(ReadBack(), before);
        EXPECT_EQ(Messages().back(), "写入窗口尺寸记忆失败");
    }
    platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::None);
    std::vector<fs::path> entries(fs::directory_iterator(data_.data_dir()), fs::directory_iterator{});
    EXPECT_THAT(entries, SizeIs(1)) << "no temporary file is left behind";

    m->Record("main", 1100, 700);
    timer_->Fire();
    EXPECT_NE(ReadBack().find("1100"), std::string::npos);
}

TEST_F(WindowSizeManagerTest, FolderThatCannotBeCreatedIsWarned) {
    // A plain file stands where a parent folder is needed, so creating the folder must fail.
    std::ofstream(data_.config_home() / "plain-file") << "x";
    auto m = Make(data_.config_home() / "plain-file" / "tellam" / "windowsize.json");
    m->Record("main", 1000, 700);
    timer_->Fire();
    // The single record comes from the write, so loading from this path was taken as a missing
    // file and stayed quiet.
    ASSERT_THAT(sink_->Records(), SizeIs(1));
    auto rec = sink_->Records()[0];
    EXPECT_EQ(rec["msg"], "写入窗口尺寸记忆失败");
    EXPECT_TRUE(rec["error"].get<std::string>().starts_with("创建窗口尺寸目录失败: ")) << rec["error"];
}

TEST_F(WindowSizeManagerTest, ResetForgetsEverythingAndCancelsThePendingWrite) {
    WriteFile(R"({"main": {"width": 1280, "height": 800}})");
    auto m = Make();
    // Leaves a write pending, so the reset has a loaded size, an unsaved size and an armed timer
    // to deal with.
    m->Record("settings", 980, 720);
    ASSERT_TRUE(m->Reset().has_value());
    EXPECT_EQ(m->Lookup("main"), std::nullopt);
    EXPECT_EQ(m->Lookup("settings"), std::nullopt);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(timer_->Armed());

    // A timer run that lost the race against the reset writes nothing.
    timer_->FireLate();
    EXPECT_FALSE(fs::exists(File()));

    // A reset with no file succeeds; the next resize writes only its own size.
    ASSERT_TRUE(m->Reset().has_value());
    m->Record("member-detail", 860, 640);
    timer_->Fire();
    // The sizes from before the reset are absent, so the map was emptied and not merely the file
    // removed.
    EXPECT_EQ(ReadBack(), "{\n  \"member-detail\": {\n    \"width\": 860,\n    \"height\": 640\n  }\n}");
}

TEST_F(WindowSizeManagerTest, ResetThatCannotDeleteTheFileStillEmptiesTheMemory) {
    fs::create_directories(File() / "blocker");  // a non-empty folder cannot be removed as a file
    auto m = Make();
    m->Record("main", 1000, 700);
    // Removal fails on the non-empty folder, but the map is cleared before it is tried, so the
    // error comes back with the memory already empty.
    auto r = m->Reset();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().Text().starts_with("删除窗口尺寸记忆失败: ")) << r.error().Text();
    EXPECT_EQ(m->Lookup("main"), std::nullopt);
}

TEST_F(WindowSizeManagerTest, WithoutAFilePathSizesLiveInMemoryOnly) {
    auto m = Make(fs::path{});
    m->Record("main", 1000, 700);
    // The timer is armed and runs even without a path; the flush returns at once and does not
    // create the folder either.
    timer_->Fire();
    EXPECT_EQ(m->Lookup("main"), (Size{1000, 700}));
    EXPECT_TRUE(m->Reset().has_value());
    EXPECT_FALSE(fs::exists(data_.data_dir()));
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(WindowSizeManagerTest, ProgramManagerWritesShortlyAfterAChangeAndOnDestruction) {
    auto m = NewManager(log_);
    EXPECT_EQ(m->FilePath(), File());
    m->Record("main", 1024, 768);
    // The write is due after 400 ms; 30 s is only the limit for a slow machine, since the loop
    // ends once the file exists.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(File()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_NE(ReadBack().find("1024"), std::string::npos);

    // A change still waiting for its timer is not lost when the program ends.
    m->Record("main", 1111, 768);
    // Destroyed right after the change, well within the delay, so it is the destructor that writes
    // 1111.
    m.reset();
    EXPECT_NE(ReadBack().find("1111"), std::string::npos);
    // A second manager reads the file back, which closes the circle from one run of the program to
    // the next.
    EXPECT_EQ(NewManager(log_)->Lookup("main"), (Size{1111, 768}));
}

}  // namespace
}  // namespace tellam::host::windowsize
