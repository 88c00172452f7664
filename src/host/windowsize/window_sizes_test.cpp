/*
 * Tests restoring and recording of window sizes against a real WindowSizeManager, with a fake
 * window in place of the shell's. Restoring is fed from a JSON file or from an earlier Record
 * call, and the resulting options are compared with the limits. Recording is driven by ResizeTo,
 * which sets a size and runs the hook at once, so the manager can be asked for the result on the
 * next line.
 */
#include "host/windowsize/window_sizes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/windowsize/manual_flush_timer.h"
#include "testing/temp_dir.h"

namespace tellam::host::windowsize {
namespace {

// A shell window whose size and state the test sets before firing its
// resized hook.
class FakeWindow : public SizedWindow {
public:
    Size CurrentSize() override { return size; }
    bool IsMaximised() override { return maximised; }
    bool IsFullscreen() override { return fullscreen; }
    bool IsMinimised() override { return minimised; }
    // Holds one hook; a second registration replaces the first.
    void OnResized(std::function<void()> hook) override { hook_ = std::move(hook); }

    void ResizeTo(int w, int h) {
        size = {w, h};
        if (hook_) hook_();
    }

    Size size;
    bool maximised = false;
    bool fullscreen = false;
    bool minimised = false;

private:
    std::function<void()> hook_;
};

std::shared_ptr<WindowSizeManager> MemoryManager() {
    return std::make_shared<WindowSizeManager>(infra::logger::NewDiscard(), std::filesystem::path{},
                                     std::make_unique<ManualFlushTimer>());
}

TEST(RestoreWindowSize, ReplacesTheSizeWithinTheLimits) {
    struct Case {
        const char* what;
        Size stored;
        WindowOptions opts;
        int wantWidth, wantHeight;
    };
    for (const Case& c : {
             Case{"taken as is", {1000, 700}, {900, 600, 780, 560, 0, 0}, 1000, 700},
             Case{"raised to the minimum", {500, 400}, {900, 600, 780, 560, 0, 0}, 780, 560},
             Case{"lowered to the maximum", {2000, 1500}, {900, 600, 0, 0, 1600, 1200}, 1600, 1200},
             Case{"minimum above maximum ends at the maximum", {500, 400}, {900, 600, 800, 600, 700, 500}, 700, 500},
             Case{"a side of 0 keeps the option", {0, 650}, {900, 600, 780, 560, 0, 0}, 900, 650},
             Case{"negative sides keep both options", {-3, -4}, {900, 600, 780, 560, 0, 0}, 900, 600},
         }) {
        // Sides of 0 or less reach the memory only from the file.
        testing::TempDir dir;
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the manager is built with its path.
        std::ofstream(dir.path() / "windowsize.json") << nlohmann::json{{"k", c.stored}}.dump();
        auto m = std::make_shared<WindowSizeManager>(infra::logger::NewDiscard(), dir.path() / "windowsize.json",
                                           std::make_unique<ManualFlushTimer>());
        WindowOptions got = RestoreWindowSize(m, "k", c.opts);
        EXPECT_EQ(got.Width, c.wantWidth) << c.what;
        EXPECT_EQ(got.Height, c.wantHeight) << c.what;
        // The limits are only read while fitting the size, so they must come back unchanged.
        EXPECT_EQ(got.MinWidth, c.opts.MinWidth) << c.what;
        EXPECT_EQ(got.MaxHeight, c.opts.MaxHeight) << c.what;
    }
    // With no manager the options come back as given, without a lookup.
    WindowOptions opts{900, 600, 0, 0, 0, 0};
    EXPECT_EQ(RestoreWindowSize(nullptr, "k", opts).Width, 900);
}

TEST(RestoreWindowSize, KeepsEveryOtherOptionOfTheShellsOptions) {
    // A type other than WindowOptions with the six size members selects the template overload,
    // which copies back only Width and Height.
    struct ShellOptions {
        std::string Title = "会员详情";
        int Width = 860, Height = 640, MinWidth = 700, MinHeight = 500, MaxWidth = 0, MaxHeight = 0;
        bool Frameless = true;
    };
    auto m = MemoryManager();
    EXPECT_EQ(RestoreWindowSize(m, "member-detail", ShellOptions{}).Width, 860) << "nothing remembered";
    // Width 900 is above its minimum of 700 and stays; height 300 is below 500 and is raised to
    // it.
    m->Record("member-detail", 900, 300);
    ShellOptions got = RestoreWindowSize(m, "member-detail", ShellOptions{});
    EXPECT_EQ(got.Width, 900);
    EXPECT_EQ(got.Height, 500);
    EXPECT_EQ(got.Title, "会员详情");
    EXPECT_TRUE(got.Frameless);
}

TEST(RememberWindowSize, RecordsOnlyNormalSizes) {
    auto m = MemoryManager();
    FakeWindow w;
    RememberWindowSize(m, "main", w);
    w.ResizeTo(1200, 800);
    EXPECT_EQ(m->Lookup("main"), (Size{1200, 800}));

    // One state is on at a time and is cleared before the next, so each of the hook's three
    // conditions has to block the recording by itself.
    for (bool FakeWindow::*state : {&FakeWindow::maximised, &FakeWindow::fullscreen, &FakeWindow::minimised}) {
        w.*state = true;
        w.ResizeTo(1920, 1080);
        w.*state = false;
    }
    EXPECT_EQ(m->Lookup("main"), (Size{1200, 800})) << "the last normal size stays";

    w.ResizeTo(1, 1);  // no floors: any real size counts
    EXPECT_EQ(m->Lookup("main"), (Size{1, 1}));
}

TEST(RememberWindowSize, FlooredRecordingSkipsSizesBelowEitherFloor) {
    auto m = MemoryManager();
    FakeWindow w;
    RememberWindowSizeFloored(m, "recharge", w, 780, 560);
    w.ResizeTo(800, 600);
    // Here only the width is too small, 700 against 780; in the next call only the height is, 500
    // against 560. One short side is enough to skip the size.
    w.ResizeTo(700, 600);
    w.ResizeTo(800, 500);
    EXPECT_EQ(m->Lookup("recharge"), (Size{800, 600}));
    // A size equal to both floors is recorded, because the comparison is strict.
    w.ResizeTo(780, 560);
    EXPECT_EQ(m->Lookup("recharge"), (Size{780, 560}));
}

TEST(ShouldRecordSize, Rules) {
    EXPECT_TRUE(ShouldRecordSize(1, 1, 0, 0));
    EXPECT_FALSE(ShouldRecordSize(0, 100, 0, 0));
    EXPECT_FALSE(ShouldRecordSize(100, 0, 0, 0));
    // One short side with the other floor off, then the reverse, so neither check can stand in for
    // the other.
    EXPECT_FALSE(ShouldRecordSize(99, 100, 100, 0));
    EXPECT_FALSE(ShouldRecordSize(100, 99, 0, 100));
    EXPECT_TRUE(ShouldRecordSize(100, 100, 100, 100));
}

}  // namespace
}  // namespace tellam::host::windowsize
