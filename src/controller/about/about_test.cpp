/*
 * Checks which paths About hands to the file manager, and when the support window may open.
 * Instead of a real shell, a lambda records paths and FakeWindows collects window requests, so the
 * tests compare what would have been shown.
 */
#include "controller/about/about.h"

#include <gtest/gtest.h>

#include "infra/session/session_manager.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

class AboutTest : public ::testing::Test {
protected:
    std::shared_ptr<AboutController> About() {
        // Keeps `this`, so the controller must not outlive the fixture.
        return NewAbout(service::NewAboutService(nullptr), [this](const std::filesystem::path& p) -> Status {
            opened.push_back(p);
            return Ok();
        });
    }
    testing::ScopedDataDir data_;
    std::vector<std::filesystem::path> opened;
};

TEST_F(AboutTest, TheLogFileOpensOnceItExists) {
    auto about = About();
    auto early = about->OpenLogFile();
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().Text(), "日志文件尚未生成，使用一段时间后再打开");
    std::filesystem::create_directories(data_.data_dir() / "logs");
    ASSERT_TRUE(platform::fs::WriteFileAtomic(data_.data_dir() / "logs" / "app.log", "{}\n", platform::fs::FileMode::Private));
    ASSERT_TRUE(about->OpenLogFile());
    ASSERT_TRUE(about->OpenDataDir());
    // Two entries in call order: the refused first attempt must not have reached the opener.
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
    // One request, not two: the refusal before the login asked for no window.
    ASSERT_EQ(windows->requests.size(), 1u);
    const WindowRequest& r = windows->requests[0];
    EXPECT_EQ(testing::Fields(r), testing::Fields(PopupRequest("contact", "/contact-support", "联系客服", {420, 560, 420, 560}, "contact")));
    // The login still holds, so the next error comes from the window side and not from the guard.
    windows->ready = false;
    EXPECT_EQ(contact->OpenWindow().error().Text(), "应用尚未就绪");
}

}  // namespace
}  // namespace tellam::controller
