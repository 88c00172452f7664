#include "platform/desktop/wxchat.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop/fake_client_desktop.h"
#include "testing/temp_dir.h"

namespace tellam::platform::desktop {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kClient = 100;
constexpr std::uint32_t kOther = 200;

TopLevelWindow Win(WindowId id, std::uint32_t pid, std::string title, bool visible = true, int w = 400,
                   int h = 300) {
    TopLevelWindow t;
    t.handle = id;
    t.pid = pid;
    t.title = std::move(title);
    t.visible = visible;
    t.managed = true;
    t.width = w;
    t.height = h;
    return t;
}

class WxchatTest : public ::testing::Test {
protected:
    WxchatTest() {
        desktop_->SetProcesses({{1, "systemd", "/sbin/init"}, {kClient, "Weixin.exe", "C:\\Tencent\\Weixin.exe"},
                                {kOther, "other", "/usr/bin/other"}});
    }
    std::shared_ptr<FakeWindowSystem> windows_ = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeClientDesktop> desktop_ = std::make_shared<FakeClientDesktop>(windows_);
    Wxchat wx_{desktop_, windows_};
};

TEST(ProcessRunsTest, NamesFromCommOrArgv0IgnoringCase) {
    struct Case {
        ProcessEntry p;
        bool runs;
    } cases[] = {
        {{1, "Weixin.exe", ""}, true},
        {{1, "weixin.EXE", ""}, true},
        {{1, "wine-preloader", "C:\\Program Files\\Tencent\\Weixin\\WEIXIN.exe"}, true},
        {{1, "wine64", "/opt/wechat/Weixin.exe"}, true},
        {{1, "Weixin.exe.bak", "/opt/Weixin.exe.bak"}, false},
        {{1, "WeixinX", "/opt/WeixinX"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessRuns(c.p, "Weixin.exe"), c.runs) << c.p.comm << " " << c.p.argv0;
}

TEST(ReadProcessesTest, ReadsCommAndArgv0OfNumberedFolders) {
    testing::TempDir proc;
    auto add = [&](std::string pid, std::string comm, std::string cmdline) {
        std::filesystem::create_directories(proc.path() / pid);
        std::ofstream(proc.path() / pid / "comm") << comm;
        std::ofstream(proc.path() / pid / "cmdline", std::ios::binary) << cmdline;
    };
    add("42", "Weixin.exe\n", std::string("C:\\W\\Weixin.exe\0--x\0", 20));
    add("7", "bash\n", std::string("/bin/bash\0", 10));
    std::filesystem::create_directories(proc.path() / "self");
    std::filesystem::create_directories(proc.path() / "99");  // ended: no comm any more
    // Ending while it is read: its cmdline opens but cannot be read.
    std::filesystem::create_directories(proc.path() / "120" / "cmdline");
    std::ofstream(proc.path() / "120" / "comm") << "soffice.bin\n";
    auto got = ReadProcesses(proc.path());
    ASSERT_TRUE(got) << got.error().Text();
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0].pid, 7u);
    EXPECT_EQ((*got)[1].comm, "Weixin.exe");
    EXPECT_EQ((*got)[1].argv0, "C:\\W\\Weixin.exe");
    EXPECT_EQ((*got)[2].comm, "soffice.bin");
    EXPECT_EQ((*got)[2].argv0, "");
    EXPECT_FALSE(ReadProcesses(proc.path() / "missing"));
}

TEST_F(WxchatTest, NoClientProcess) {
    desktop_->SetProcesses({{kOther, "other", ""}});
    desktop_->SetWindows({Win(1, kOther, "小王")});
    EXPECT_FALSE(wx_.Running());
    auto cap = wx_.Capture();
    ASSERT_TRUE(cap);
    EXPECT_FALSE(cap->running);
    EXPECT_TRUE(cap->chats.empty());
    EXPECT_FALSE(wx_.MainWindow());
    EXPECT_FALSE(wx_.FindFirst([](std::string_view) { return true; }));
}

TEST_F(WxchatTest, CaptureKeepsVisibleTitledChatWindowsOfTheClientOnly) {
    auto helper = Win(6, kClient, "工具提示");
    helper.managed = false;
    desktop_->SetWindows({Win(1, kClient, "  小王 "), Win(2, kClient, " 微信 "), Win(3, kOther, "小李"),
                          Win(4, kClient, "   "), Win(5, kClient, "小张", false), helper,
                          Win(7, kClient, "Weixin"), Win(8, kClient, "小赵")});
    auto cap = wx_.Capture();
    ASSERT_TRUE(cap);
    EXPECT_TRUE(cap->running);
    ASSERT_EQ(cap->chats.size(), 2u);
    EXPECT_EQ(cap->chats[0].Title, "小王");
    EXPECT_EQ(cap->chats[0].Handle, 1u);
    EXPECT_EQ(cap->chats[1].Title, "小赵");
    auto found = wx_.FindFirst([](std::string_view t) { return t == "小赵"; });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Handle, 8u);
    EXPECT_FALSE(wx_.FindFirst({}));
}

TEST_F(WxchatTest, FailedEnumerationIsAnErrorAndNotFound) {
    desktop_->SetWindows({Win(1, kClient, "微信")});
    desktop_->FailWindows(true);
    EXPECT_FALSE(wx_.Capture());
    EXPECT_FALSE(wx_.MainWindow());
    desktop_->FailWindows(false);
    desktop_->FailProcesses(true);
    EXPECT_FALSE(wx_.Running());
    EXPECT_FALSE(wx_.Capture());
}

TEST_F(WxchatTest, MainWindowPrefersVisibleThenLarger) {
    struct Case {
        const char* name;
        std::vector<TopLevelWindow> windows;
        WindowId want;
        bool visible;
    } cases[] = {
        {"hidden main window still found", {Win(1, kClient, "微信", false)}, 1, false},
        {"small visible beats large hidden",
         {Win(1, kClient, "微信", false, 1000, 800), Win(2, kClient, "Weixin", true, 300, 200)}, 2, true},
        {"larger of two visible", {Win(1, kClient, "微信", true, 300, 200), Win(2, kClient, "微信", true, 900, 700)}, 2,
         true},
        {"equal area: first met", {Win(1, kClient, "微信", true, 300, 200), Win(2, kClient, "微信", true, 200, 300)}, 1,
         true},
        {"other process ignored", {Win(1, kOther, "微信", true, 900, 900), Win(2, kClient, "微信", true, 10, 10)}, 2,
         true},
    };
    for (auto& c : cases) {
        desktop_->SetWindows(c.windows);
        auto got = wx_.MainWindow();
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->Handle, c.want) << c.name;
        EXPECT_EQ(got->Visible, c.visible) << c.name;
    }
}

TEST_F(WxchatTest, ClassListWhenTheProfileHasOne) {
    std::vector<WechatClientProfile> profiles = {{"native", {"wechat"}, {"wechat"}, {"微信"}}};
    desktop_->SetProcesses({{kClient, "wechat", "/opt/wechat/wechat"}});
    auto right = Win(1, kClient, "小王");
    right.wmClass = {"wechat", "WeChat"};
    auto wrong = Win(2, kClient, "小李");
    wrong.wmClass = {"popup", "Popup"};
    desktop_->SetWindows({right, wrong});
    Wxchat wx(desktop_, windows_, profiles);
    auto cap = wx.Capture();
    ASSERT_TRUE(cap);
    ASSERT_EQ(cap->chats.size(), 1u);
    EXPECT_EQ(cap->chats[0].Handle, 1u);
}

TEST_F(WxchatTest, KeySequences) {
    ASSERT_TRUE(wx_.SendPaste());
    ASSERT_TRUE(wx_.SendShowMainWindowHotkey());
    EXPECT_EQ(desktop_->Keys(), (std::vector<std::string>{"Ctrl+", "V+", "V-", "Ctrl-", "Ctrl+", "Alt+", "W+", "W-",
                                                           "Alt-", "Ctrl-"}));
}

// Fails exactly the `failAt`-th key event and passes the others on.
struct OneKeyFails final : ClientDesktop {
    OneKeyFails(std::shared_ptr<FakeClientDesktop> d, int at) : inner(std::move(d)), failAt(at) {}
    Result<std::vector<ProcessEntry>> Processes() override { return inner->Processes(); }
    Result<std::vector<TopLevelWindow>> TopLevelWindows(const std::vector<std::uint32_t>& p) override {
        return inner->TopLevelWindows(p);
    }
    Status SendKey(Key k, bool down) override {
        if (++count == failAt) return Fail(ErrKeyEventRefused);
        return inner->SendKey(k, down);
    }
    std::shared_ptr<FakeClientDesktop> inner;
    int failAt;
    int count = 0;
};

TEST_F(WxchatTest, AFailedSequenceReleasesWhatItPressedLastFirst) {
    struct Case {
        int failAt;
        bool paste;
        std::vector<std::string> keys;
    } cases[] = {
        {3, false, {"Ctrl+", "Alt+", "Alt-", "Ctrl-"}},
        {2, false, {"Ctrl+", "Ctrl-"}},
        {1, true, {}},
        {4, true, {"Ctrl+", "V+", "V-", "Ctrl-"}},  // a failed release is tried once more
    };
    for (const auto& c : cases) {
        auto ws = std::make_shared<FakeWindowSystem>();
        auto d = std::make_shared<FakeClientDesktop>(ws);
        Wxchat wx(std::make_shared<OneKeyFails>(d, c.failAt), ws);
        auto sent = c.paste ? wx.SendPaste() : wx.SendShowMainWindowHotkey();
        ASSERT_FALSE(sent) << c.failAt;
        EXPECT_TRUE(sent.error().Text().starts_with("wxchat: XTestFakeKeyEvent 失败: ")) << sent.error().Text();
        EXPECT_TRUE(sent.error().Is(ErrKeyEventRefused));
        EXPECT_EQ(d->Keys(), c.keys) << c.failAt;
    }
}

TEST_F(WxchatTest, FocusRestoresAndActivates) {
    desktop_->SetWindows({Win(1, kClient, "小王", false)});
    ASSERT_TRUE(wx_.Focus({1, "小王", false, 0, 0}));
    EXPECT_EQ(windows_->ActiveWindow(), 1u);
    auto gone = wx_.Focus({99, "x", true, 0, 0});
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().Text().starts_with("wxchat: _NET_ACTIVE_WINDOW 失败（窗口可能未获准切到前台）: "));
    EXPECT_TRUE(gone.error().Is(ErrNoSuchWindow));
}

// The monitor on a scripted capture: each sample takes the next answer.
class MonitorTest : public ::testing::Test {
protected:
    void Script(std::vector<Result<WechatCapture>> answers) { answers_ = std::move(answers); }
    WechatMonitor Make() {
        return WechatMonitor(
            500ms, [this] { return answers_.at(next_++); },
            [this](const std::string& title, WindowId h) { opened_.push_back(title + "#" + std::to_string(h)); },
            [this](const Error& e) { failures_.push_back(e.Text()); });
    }
    static Result<WechatCapture> Running(std::vector<std::pair<WindowId, std::string>> chats) {
        WechatCapture c{true, {}};
        for (auto& [h, t] : chats) c.chats.push_back({h, t, true, 10, 10});
        return c;
    }
    std::vector<Result<WechatCapture>> answers_;
    std::size_t next_ = 0;
    std::vector<std::string> opened_;
    std::vector<std::string> failures_;
};

TEST_F(MonitorTest, BaselineThenNewAndRetitledWindowsOnce) {
    Script({Running({{1, "小王"}}),                          // baseline: nothing
            Running({{1, "小王"}, {2, "小李"}}),             // 小李 new
            Running({{1, "小王"}, {2, "小李"}}),             // nothing again
            Fail(Error::New("枚举失败")),                    // table kept
            Running({{1, "小王"}, {2, "小李-VIP"}}),         // retitled
            Running({{1, "小王"}}),                          // 小李 closed: forgotten
            Running({{1, "小王"}, {2, "小李-VIP"}}),         // reopened: reported again
            WechatCapture{false, {}},                        // client gone
            Running({{1, "小王"}, {3, "小张"}}),             // baseline again after restart
            Running({{1, "小王"}, {3, "小张"}, {4, "小赵"}})});
    auto m = Make();
    for (std::size_t i = 0; i < answers_.size(); ++i) m.Sample();
    EXPECT_EQ(opened_, (std::vector<std::string>{"小李#2", "小李-VIP#2", "小李-VIP#2", "小赵#4"}));
    EXPECT_EQ(failures_, (std::vector<std::string>{"枚举失败"}));
}

TEST_F(MonitorTest, RunSamplesEveryIntervalOnTheGivenClockUntilStopped) {
    Script({Running({}), Running({{1, "小王"}}), Running({{1, "小王"}})});
    auto m = Make();
    std::stop_source stop;
    auto now = std::chrono::system_clock::time_point{};
    std::vector<std::chrono::milliseconds> waits;
    m.Run(
        stop.get_token(), [&] { return now; },
        [&](std::chrono::system_clock::time_point until, const std::stop_token&) {
            waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(until.time_since_epoch()));
            now = until;
            if (waits.size() == 4) stop.request_stop();
            return !stop.stop_requested();
        });
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{500ms, 1000ms, 1500ms, 2000ms}));
    EXPECT_EQ(opened_, (std::vector<std::string>{"小王#1"}));
}

}  // namespace
}  // namespace tellam::platform::desktop
