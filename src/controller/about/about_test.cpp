#include "controller/about/about.h"

#include <gtest/gtest.h>

#include "infra/session/session_manager.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"
#include "testing/window_fakes.h"
#include "tellam/build_info.h"

namespace tellam::controller {
namespace {

// A logger that keeps its records for the test.
struct Logs {
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> logger = std::make_shared<infra::logger::Logger>(sink);
    bool Has(std::string_view msg) const {
        for (const auto& r : sink->Records()) {
            if (r["msg"] == msg) return true;
        }
        return false;
    }
};

const char* kNotes = R"({"schemaVersion": 1, "entries": [
  {"version": "1.5.9", "date": "2026-01-01", "items": [{"category": "fix", "text": "修复"}]},
  {"version": "1.5.10", "date": "2026-02-01", "items": [{"category": "new", "text": "新增"}]}]})";

class AboutTest : public ::testing::Test {
protected:
    std::shared_ptr<AboutController> About(std::string_view notes, std::shared_ptr<infra::logger::Logger> log = nullptr) {
        return NewAbout(std::move(log), notes, [this](const std::filesystem::path& p) -> Status {
            opened.push_back(p);
            return Ok();
        });
    }
    testing::ScopedDataDir data_;
    std::vector<std::filesystem::path> opened;
};

TEST_F(AboutTest, TheAnswerNamesTheProgramAndTheMachineAndItsNotes) {
    auto got = About(kNotes)->Get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Product.Name, "禾岚会员管理系统");
    EXPECT_EQ(got->Product.Version, build::kVersion);
    EXPECT_EQ(got->Product.BuildMode, "production");
    EXPECT_EQ(got->Runtime.Platform, "linux");
    EXPECT_EQ(got->Runtime.Arch, "amd64");
    EXPECT_EQ(got->Runtime.DataDir, data_.data_dir().string());
    EXPECT_EQ(got->Runtime.LogFile, (data_.data_dir() / "logs" / "app.log").string());
    ASSERT_EQ(got->Changelog.size(), 2u) << "kept although the program's own version is missing";
    EXPECT_EQ(got->Changelog[0].Version, "1.5.10");

    auto json = infra::validator::Encode(*got);
    EXPECT_TRUE(json["changelog"].is_array());
    EXPECT_EQ(json["runtime"]["platform"], "linux");
}

TEST_F(AboutTest, DamagedNotesLeaveAnEmptyListAndTheReasonInTheLog) {
    Logs log;
    auto got = About("{\"schemaVersion\": 1, \"entries\": [], \"x\": 1}", log.logger)->Get();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Changelog.empty());
    EXPECT_TRUE(infra::validator::Encode(*got)["changelog"].is_array());
    EXPECT_TRUE(log.Has("内置更新日志加载失败"));
    Logs warn;
    (void)About(kNotes, warn.logger);
    EXPECT_TRUE(warn.Has("内置更新日志与当前版本不同步"));
}

TEST_F(AboutTest, TheBuiltInNotesHoldThisVersion) {
    Logs log;
    auto about = NewAbout(log.logger, nullptr);
    auto got = about->Get();
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->Changelog.empty());
    EXPECT_EQ(got->Changelog[0].Version, build::kVersion);
    EXPECT_FALSE(log.Has("内置更新日志加载失败"));
    EXPECT_FALSE(log.Has("内置更新日志与当前版本不同步"));
}

TEST_F(AboutTest, TheLogFileOpensOnceItExists) {
    auto about = About(kNotes);
    auto early = about->OpenLogFile();
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().Text(), "日志文件尚未生成，使用一段时间后再打开");
    std::filesystem::create_directories(data_.data_dir() / "logs");
    ASSERT_TRUE(platform::fs::WriteFileAtomic(data_.data_dir() / "logs" / "app.log", "{}\n", platform::fs::FileMode::Private));
    ASSERT_TRUE(about->OpenLogFile());
    ASSERT_TRUE(about->OpenDataDir());
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{data_.data_dir() / "logs" / "app.log", data_.data_dir()}));

}

TEST_F(AboutTest, WithoutAnApplicationTheShellOpenerIsNotReady) {
    auto open = ShellPathOpener([] { return std::shared_ptr<platform::shell::App>(); });
    EXPECT_EQ(open("/tmp").error().Text(), "应用尚未就绪");
}

TEST(Contact, TheSupportWindowNeedsALogin) {
    auto sessions = std::make_shared<infra::session::SessionManager>(infra::logger::NewDiscard(), "");
    auto windows = std::make_shared<testing::FakeWindows>();
    auto contact = NewContact(std::make_shared<Guard>(sessions, nullptr), windows);
    EXPECT_EQ(contact->OpenWindow().error().Text(), "未登录");
    ASSERT_TRUE(sessions->Set({5, "cashier5", "", "cashier", {}}));
    ASSERT_TRUE(contact->OpenWindow());
    ASSERT_EQ(windows->requests.size(), 1u);
    const WindowRequest& r = windows->requests[0];
    EXPECT_EQ(testing::Fields(r), testing::Fields(PopupRequest("contact", "/contact-support", "联系客服", {420, 560, 420, 560}, "contact")));
    windows->ready = false;
    EXPECT_EQ(contact->OpenWindow().error().Text(), "应用尚未就绪");
}

}  // namespace
}  // namespace tellam::controller
