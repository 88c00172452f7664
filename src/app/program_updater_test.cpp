// The update manager in the running program: automatic checks against a
// feed of the test, and a real restart into a new version.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/fs/atomic_file.h"
#include "tellam/build_info.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"
#include "testing/update_feed.h"

namespace tellam::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A file that can't be read gives an empty string and no test failure of its own.
std::string ReadAll(const fs::path& p) { return platform::fs::ReadFile(p).value_or(""); }

// Counts records whose whole message equals `m`; one that merely contains it doesn't count.
int Count(const std::vector<std::string>& messages, std::string_view m) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), m));
}

// Waits until the log of `p` holds `n` records of `message`.
bool WaitForCount(testing::ProgramProcess& p, std::string_view message, int n, std::chrono::seconds patience = 60s) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // The log is looked at before the process, so records of a program that has just ended
        // still count. Once it is gone with too few of them, waiting longer is pointless.
        if (Count(p.LogMessages(), message) >= n) return true;
        if (!p.Running()) return false;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Each run finds the same release again and logs it, yet the message centre must hold a single
// entry for the version.
TEST(ProgramUpdater, AutomaticChecksOfTwoRunsLeaveOneMessageForTheVersion) {
    testing::UpdateFeed feed;
    feed.ServeManifest(feed.ManifestFor("2.3.2", testing::GoodPackage()));
    // The feed's address and the cache folder are in the environment before the start, since the
    // program takes its environment over when it is launched.
    testing::ScopedEnv url("TELLAM_UPDATER_URL", feed.URL("/stable.json"));
    testing::TempDir cache;
    testing::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path().string());

    testing::BridgedProgram p;
    ASSERT_TRUE(p.Start({"--test-update-pace=1"}));
    ASSERT_TRUE(WaitForCount(p.Process(), "自动检查发现新版本", 2));
    ASSERT_EQ(p.Terminate(), 0);
    // Counted after the program has ended, when no more records can come. There may be more than
    // the two waited for.
    const int firstRun = Count(p.Process().LogMessages(), "自动检查发现新版本");

    ASSERT_TRUE(p.Start({"--test-update-pace=1"}));
    // The log keeps the records of both runs. If the first run left 3, the fourth can only come
    // from the second run.
    ASSERT_TRUE(WaitForCount(p.Process(), "自动检查发现新版本", firstRun + 1));
    const json state = p.Ok("Updater", "GetUpdateState");
    EXPECT_EQ(state["phase"], "available");
    EXPECT_EQ(state["release"]["version"], "2.3.2");
    EXPECT_TRUE(state["prompt"].get<bool>());

    // The checks so far ran with nobody logged in. The login is for reading the message list.
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    const json list = p.Ok("Notification", "List", json::array({{{"page", 1}, {"pageSize", 100}}}));
    int found = 0;
    // The comparison adds 1 for each message with this title, so a second message for the version
    // would make it 2.
    for (const json& n : list["list"]) found += n["title"] == "发现新版本 v2.3.2";
    EXPECT_EQ(found, 1);
    EXPECT_EQ(p.Terminate(), 0);
}

TEST(ProgramUpdater, AboutAnswersBeforeAnyLogin) {
    testing::BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const json about = p.Ok("About", "Get");
    EXPECT_EQ(about["runtime"]["platform"], "linux");
    EXPECT_FALSE(about["changelog"].empty());
    EXPECT_EQ(about["product"]["version"], build::kVersion);
    // No feed reached from a test: the default host is under ".invalid".
    EXPECT_EQ(p.Ok("Updater", "GetUpdateState")["currentVersion"], build::kVersion);
    // Shows that the calls above really ran without a login: this one needs it and is refused.
    EXPECT_EQ(p.Err("Contact", "OpenWindow")["message"], "未登录");
    EXPECT_EQ(p.Terminate(), 0);
}

// A copy of the program in a folder of its own, updated from a feed of the
// test to `newProgram` (the package's "tellam").
class ProgramRestart : public ::testing::Test {
protected:
    // The update replaces the program's files where they lie, so the test works on a copy and
    // leaves the built ones alone. The GTK library is copied along, as it is part of the package
    // too.
    void SetUp() override {
        const fs::path built = testing::ProgramProcess::Program();
        fs::create_directories(dir());
        fs::copy_file(built, dir() / "tellam");
        fs::copy_file(built.parent_path() / "tellam-gtk.so", dir() / "tellam-gtk.so");
        p_.Process().UseProgram(dir() / "tellam");
    }

    fs::path dir() const { return folder_.path() / "program"; }

    // Checks, downloads and asks for the restart; the program ends then.
    void UpdateTo(const std::string& newProgram) {
        // The package holds both files, but the library is the installed one again: only the
        // program differs.
        const std::string package = testing::MakeTarGz(
            {{"tellam", newProgram}, {"tellam-gtk.so", ReadAll(dir() / "tellam-gtk.so")}});
        feed_.ServeManifest(feed_.ManifestFor("2.3.2", package));
        ASSERT_TRUE(p_.Start());
        const json found = p_.Ok("Updater", "CheckForUpdate");
        ASSERT_EQ(found["version"], "2.3.2");
        ASSERT_TRUE(p_.Ok("Updater", "DownloadUpdate").get<bool>());
        // DownloadUpdate answers while the download may still be going on. The loop ends when the
        // phase leaves "downloading", whether it went well or not, and the assertion then tells
        // which.
        auto deadline = std::chrono::steady_clock::now() + 60s;
        std::string phase;
        while (std::chrono::steady_clock::now() < deadline) {
            phase = p_.Ok("Updater", "GetUpdateState")["phase"];
            if (phase != "downloading") break;
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(phase, "ready");
        // Removed before the restart is asked for, so that a bridge file found later must have
        // been written by a program started afterwards.
        fs::remove(p_.Process().DataDir() / "bridge.json");
        // The program may end before it answers: no answer is fine here.
        httplib::Client client(p_.Url());
        client.set_read_timeout(10, 0);
        json body{{"service", "Updater"}, {"method", "RestartUpdate"}, {"args", json::array()}};
        (void)client.Post("/bridge/call", {{"Authorization", "Bearer " + p_.Token()}}, body.dump(), "application/json");
    }

    testing::TempDir folder_;
    testing::TempDir cache_;
    // Must stay above url_, whose initialiser asks the feed for its address. p_ comes last and is
    // destroyed first, while the folders, the feed and the environment still exist.
    testing::UpdateFeed feed_;
    testing::ScopedEnv url_{"TELLAM_UPDATER_URL", feed_.URL("/stable.json")};
    testing::ScopedEnv cacheHome_{"XDG_CACHE_HOME", cache_.path().string()};
    testing::BridgedProgram p_;
};

TEST_F(ProgramRestart, TheNewProgramRunsFromTheInstalledPathAfterTheQuit) {
    const fs::path record = folder_.path() / "record.txt";
    testing::ScopedEnv recordEnv("TELLAM_STAND_IN_RECORD", record.string());
    const std::string old = ReadAll(dir() / "tellam");
    UpdateTo(ReadAll(TELLAM_RESTART_STAND_IN));
    ASSERT_EQ(p_.Process().WaitForExit(60s), 0) << "the stand-in ends by itself";
    std::ifstream in(record);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // The new program is started under the installed path with the arguments of the first start.
    EXPECT_EQ(args, (std::vector<std::string>{(dir() / "tellam").string(), "--headless", "--bridge=127.0.0.1:0"}));
    const auto log = p_.Process().LogMessages();
    EXPECT_EQ(Count(log, "应用退出"), 1);
    EXPECT_EQ(Count(log, "升级重启：进程即将退出，由助手替换二进制并重启到新版本"), 1);
    // The replaced program is kept beside the new one under this name.
    EXPECT_EQ(ReadAll(dir() / "tellam.previous"), old);
    EXPECT_EQ(ReadAll(dir() / "tellam"), ReadAll(TELLAM_RESTART_STAND_IN));
}

TEST_F(ProgramRestart, ANewProgramThatCannotStartBringsThePreviousOneBack) {
    // Read before the update, which overwrites this file.
    const std::string old = ReadAll(dir() / "tellam");
    // An x86-64 ELF head without program headers: the kernel refuses it.
    UpdateTo(testing::ElfBytes("not a program"));
    // The previous program comes back up: its bridge is there again.
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && !fs::exists(p_.Process().DataDir() / "bridge.json")) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(fs::exists(p_.Process().DataDir() / "bridge.json"));
    ASSERT_TRUE(p_.Process().Running());
    EXPECT_EQ(ReadAll(dir() / "tellam"), old);
    // The kept copy went back to its old place, so nothing is left under the other name.
    EXPECT_FALSE(fs::exists(dir() / "tellam.previous"));
    // One start is the first run and the other the previous program coming back. The refused one
    // never got as far as logging.
    EXPECT_EQ(Count(p_.Process().LogMessages(), "应用启动"), 2);
    EXPECT_EQ(p_.Process().Terminate(), 0);
}

}  // namespace
}  // namespace tellam::app
