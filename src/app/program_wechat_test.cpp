// The WeChat link's switch and quick action against the real program without
// a display, as the settings page and the header's quick action call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/desktop/client_desktop.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::BridgedProgram;

const json kNotInstalled = "未检测到电脑端微信，请确认已安装 Windows 版微信";

// Whether a process named like the client runs on this machine. The display
// tests start a stand-in client of their own, and any test may run beside
// them.
bool ClientProcessRuns() {
    auto procs = platform::desktop::ReadProcesses();
    return procs && std::any_of(procs->begin(), procs->end(), [](const platform::desktop::ProcessEntry& p) {
               return platform::desktop::ProcessRuns(p, "Weixin.exe");
           });
}

// OpenWechatApp's error while no client process runs before or after the
// call; a call that a stand-in client may have seen is made again.
json OpenWithoutClient(BridgedProgram& p) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (;;) {
        while (ClientProcessRuns()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "a process named Weixin.exe kept running";
                return nullptr;
            }
            std::this_thread::sleep_for(50ms);
        }
        json err = p.Err("WechatApp", "OpenWechatApp");
        if (!ClientProcessRuns()) return err;
    }
}

// Waits until the program has logged `message` `n` times.
bool WaitForCount(BridgedProgram& p, const std::string& message, long n) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        auto msgs = p.Process().LogMessages();
        const long seen = std::count(msgs.begin(), msgs.end(), message);
        if (seen >= n) return seen == n;
        if (std::chrono::steady_clock::now() > deadline || !p.Process().Running()) return false;
        std::this_thread::sleep_for(50ms);
    }
}

TEST(ProgramWechat, TheSettingsSwitchTheLinkAndTheQuickActionSaysWhenTheClientIsMissing) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.Err("WechatApp", "GetWechatAppState")["message"], "未登录");
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));

    EXPECT_EQ(p.Ok("WechatApp", "GetWechatAppState"), (json{{"enabled", false}, {"supported", true}}));
    const json off = p.Err("WechatApp", "OpenWechatApp");
    EXPECT_EQ(off["message"], "微信联动已关闭，无法从快捷操作打开微信");
    EXPECT_FALSE(off["cause"].contains("kind")) << off.dump();

    json settings = p.Ok("Settings", "GetWechatSettings");
    settings["autoOpenPos"] = true;
    p.Ok("Settings", "SaveWechatSettings", json::array({settings}));
    ASSERT_TRUE(p.Process().WaitForLog("微信聊天窗口联动已启动"));
    EXPECT_EQ(p.Ok("WechatApp", "GetWechatAppState"), (json{{"enabled", true}, {"supported", true}}));

    const json missing = OpenWithoutClient(p);
    EXPECT_EQ(missing["message"], kNotInstalled);
    EXPECT_EQ(missing["cause"], (json{{"kind", "notInstalled"}, {"message", kNotInstalled}}));

    // Saved again while on: still one monitor.
    p.Ok("Settings", "SaveWechatSettings", json::array({settings}));
    settings["autoOpenPos"] = false;
    p.Ok("Settings", "SaveWechatSettings", json::array({settings}));
    ASSERT_TRUE(p.Process().WaitForLog("微信聊天窗口联动已停止"));
    auto msgs = p.Process().LogMessages();
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "微信聊天窗口联动已启动"), 1);
    EXPECT_EQ(p.Err("WechatApp", "OpenWechatApp")["message"], "微信联动已关闭，无法从快捷操作打开微信");
}

TEST(ProgramWechat, StartUpSetsTheMonitorFromTheStoredSetting) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    json settings = p.Ok("Settings", "GetWechatSettings");
    settings["autoOpenPos"] = true;
    p.Ok("Settings", "SaveWechatSettings", json::array({settings}));
    ASSERT_TRUE(WaitForCount(p, "微信聊天窗口联动已启动", 1));
    ASSERT_EQ(p.Terminate(), 0);

    ASSERT_TRUE(p.Start());
    EXPECT_TRUE(WaitForCount(p, "微信聊天窗口联动已启动", 2));
}

}  // namespace
}  // namespace tellam::app
