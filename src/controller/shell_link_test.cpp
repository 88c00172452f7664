/*
 * Checks the link to the shell against a headless backend, with no real windows. Both tests use it
 * first without an application and then with one, as happens at startup: a dialog must fail and
 * then work, and an event must be lost and then arrive.
 */
#include "controller/shell_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/shell/headless/headless_backend.h"

namespace tellam::controller {
namespace {

namespace shell = platform::shell;

// Builds a fresh application per test, with one registered event that carries a boolean.
class ShellLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto registry = std::make_shared<shell::EventRegistry>();
        ASSERT_TRUE(registry->Register("store-changed", shell::EventType::Boolean()));
        shell::AppOptions opts;
        opts.events = registry;
        auto b = std::make_unique<shell::headless::HeadlessBackend>();
        // The raw pointer is taken before the backend is moved into the application, which owns it
        // from then on; it is valid only while that owner lives.
        backend_ = b.get();
        app_ = shell::NewApp(std::move(opts), std::move(b)).value();
    }

    shell::headless::HeadlessBackend* backend_ = nullptr;
    std::shared_ptr<shell::App> app_;
};

TEST_F(ShellLinkTest, DialogsReachTheApplicationOnceAttached) {
    std::shared_ptr<shell::App> current;
    // The source reads `current` by reference, so the assignment further down reaches dialogs that
    // already exist.
    ShellFileDialogs dialogs([&] { return current; });
    OpenFileOptions options{"选择门店 Logo", {{"图片文件", "*.png;*.jpg"}}};
    // `current` is still null, so the prompt fails.
    EXPECT_FALSE(PromptSingleFile(*dialogs.OpenFile(options)));

    current = app_;
    backend_->DialogsFake().QueueFileAnswer(std::string("/tmp/logo.png"));
    auto chosen = PromptSingleFile(*dialogs.OpenFile(options));
    ASSERT_TRUE(chosen) << chosen.error().Text();
    EXPECT_EQ(chosen->Path, "/tmp/logo.png");

    // Nothing scripted: the fake dialog is closed without a choice.
    auto cancelled = PromptSingleFile(*dialogs.OpenFile(options));
    // Closing a dialog without a choice is a success with Cancelled set, not an error.
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->Cancelled);

    auto requests = backend_->DialogsFake().Requests();
    ASSERT_FALSE(requests.empty());
    // The failed first attempt never reached the backend, so the front request is the first one
    // made after attaching.
    const auto& shown = std::get<shell::OpenFileOptions>(requests.front());
    EXPECT_EQ(shown.title, "选择门店 Logo");
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
}

TEST_F(ShellLinkTest, EventsGoOutThroughTheApplication) {
    std::atomic<int> heard{0};
    // `heard` is atomic because the handler may run on another thread than the loop that waits for
    // it.
    app_->On("store-changed", [&](const shell::Event& e) {
        if (e.data == true) ++heard;
    });
    Events events;
    events.Emit("store-changed", true);  // before attaching: nobody hears it
    events.Attach(ShellEmitter([this] { return app_; }));
    events.Emit("store-changed", true);
    // Delivery may lag behind Emit, so the test polls every 10 ms. The 30 seconds only bound a
    // failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (heard.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exactly one: the event sent before attaching was not kept and delivered later.
    EXPECT_EQ(heard.load(), 1);
}

}  // namespace
}  // namespace tellam::controller
