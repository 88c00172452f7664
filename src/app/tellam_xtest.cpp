// The real program on a real display: a fresh start shows the login window,
// a login shows the main window, SIGTERM ends the run cleanly.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell/testdata/test_support.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace tellam::app {
namespace {

using namespace std::chrono_literals;
using platform::shell::testing::WaitFor;

std::filesystem::path Program() {
    // The program is built beside the test programs.
    return std::filesystem::canonical("/proc/self/exe").parent_path() / "tellam";
}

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
    void SetUp() override {
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
        ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void Start() {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string v = *e;
            if (v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("XDG_RUNTIME_DIR=")) continue;
            env.push_back(v);
        }
        env.push_back("XDG_CONFIG_HOME=" + config_.path().string());
        env.push_back("XDG_RUNTIME_DIR=" + runtime_.path().string());
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = Program().string();
        char* argv[] = {program.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }

    // SIGTERM, then the exit code.
    int Terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + 15s;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(50ms);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> LogMessages() {
        std::vector<std::string> out;
        std::ifstream in(config_.path() / "tellam" / "logs" / "app.log");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line)["msg"]);
        return out;
    }

    testing::TempDir config_;
    testing::TempDir runtime_;
    pid_t pid_ = -1;
};

TEST_F(RealProgram, AFreshStartShowsTheLoginWindowAndALoginTheMainWindow) {
    Start();
    std::string login;
    ASSERT_TRUE(WaitFor([&] { return !(login = VisibleWindow("^登录 · 禾岚会员管理系统$")).empty(); }, 30s));
    EXPECT_TRUE(VisibleWindow("^禾岚会员管理系统$").empty());

    // The login page puts the cursor in the password field of the seeded account.
    Output("xdotool windowactivate --sync " + login + " 2>/dev/null");
    std::this_thread::sleep_for(500ms);
    Output("xdotool type --delay 40 907158 && xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return !VisibleWindow("^禾岚会员管理系统$").empty(); }, 15s));
    EXPECT_TRUE(WaitFor([&] { return VisibleWindow("^登录 · 禾岚会员管理系统$").empty(); }, 5s));

    EXPECT_EQ(Terminate(), 0);
    auto messages = LogMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "应用启动");
    EXPECT_EQ(messages.back(), "应用退出");
}

}  // namespace
}  // namespace tellam::app
