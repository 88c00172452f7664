// The real program on a real display: a fresh start shows the login window,
// a login shows the main window, SIGTERM ends the run cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/shell/testdata/test_support.h"
#include "testing/program_process.h"
#include "tellam/seed_config.h"

namespace tellam::app {
namespace {

using namespace std::chrono_literals;
using platform::shell::testing::WaitFor;

// The standard output of a shell command.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
    return out;
}

// A visible top-level window whose title matches the pattern, or "".
std::string VisibleWindow(const std::string& title) {
    std::string ids = Output("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
    return ids.substr(0, ids.find('\n'));
}

class RealProgram : public ::testing::Test {
protected:
    testing::ProgramProcess program_;
};

TEST_F(RealProgram, AFreshStartShowsTheLoginWindowAndALoginTheMainWindow) {
    ASSERT_TRUE(program_.Start());
    std::string login;
    ASSERT_TRUE(WaitFor([&] { return !(login = VisibleWindow("^登录 · 禾岚会员管理系统$")).empty(); }, 30s));
    EXPECT_TRUE(VisibleWindow("^禾岚会员管理系统$").empty());

    // The login page puts the cursor in the password field of the seeded
    // account and then says so; the window may be on screen before that.
    ASSERT_TRUE(program_.WaitForLog("登录窗口已就绪", 60s)) << "the login page did not report ready";
    Output("xdotool windowactivate --sync " + login + " 2>/dev/null");
    Output(std::string("xdotool type --delay 40 ") + build::kInitialAdminPassword + " && xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return !VisibleWindow("^禾岚会员管理系统$").empty(); }, 30s));
    EXPECT_TRUE(WaitFor([&] { return VisibleWindow("^登录 · 禾岚会员管理系统$").empty(); }, 5s));

    EXPECT_EQ(program_.Terminate(), 0);
    auto messages = program_.LogMessages();
    ASSERT_FALSE(messages.empty());
    // The start record follows the container's build, whose start-up calls
    // (the automatic backup's task, the phone web server) may log first.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "应用启动"), messages.end());
    EXPECT_EQ(messages.back(), "应用退出");
}

}  // namespace
}  // namespace tellam::app
