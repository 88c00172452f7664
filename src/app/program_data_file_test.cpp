// The real program's data file and login file as a shop owner handles them:
// "data.db" copied alone after a clean exit is the whole of the shop's data,
// and a "session.json" the program did not write at its last login (written
// by hand, brought from another installation, kept from before a logout)
// logs nobody in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

void LogInAsAdmin(BridgedProgram& p) {
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
}

void WriteDataFile(BridgedProgram& p, const std::string& name, const std::string& content) {
    std::filesystem::create_directories(p.Process().DataDir());
    std::ofstream(p.Process().DataDir() / name, std::ios::binary | std::ios::trunc) << content;
}

TEST(ProgramDataFile, AfterACleanExitTheDataFileAloneHoldsEveryRow) {
    constexpr int kMembers = 300;
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    LogInAsAdmin(p);
    const uint64_t level = p.Ok("MemberLevel", "List")[0]["id"];
    for (int i = 0; i < kMembers; ++i) {
        p.Ok("Member", "Create", json::array({{{"phone", "139" + std::to_string(10000000 + i)}, {"levelId", level}}}));
    }
    ASSERT_EQ(p.Terminate(), 0);
    const auto dir = p.Process().DataDir();
    const auto wal = dir / "data.db-wal";
    EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0)
        << std::filesystem::file_size(wal) << " bytes left in the write-ahead log";

    // The file alone, in the data folder of a new installation.
    BridgedProgram copy;
    std::filesystem::create_directories(copy.Process().DataDir());
    std::filesystem::copy_file(dir / "data.db", copy.Process().DataDir() / "data.db");
    ASSERT_TRUE(copy.Start());
    LogInAsAdmin(copy);
    EXPECT_EQ(copy.Ok("Member", "List", json::array({{{"page", 1}, {"pageSize", 10}}}))["total"], kMembers);
    EXPECT_EQ(copy.Terminate(), 0);
}

TEST(ProgramDataFile, OnlyTheSessionFileOfTheLastLoginHereLogsIn) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    LogInAsAdmin(p);
    ASSERT_EQ(p.Terminate(), 0);
    const std::string ours = p.Process().DataFile("session.json");
    ASSERT_FALSE(ours.empty());

    // The same account logged in on another installation.
    BridgedProgram other;
    ASSERT_TRUE(other.Start());
    LogInAsAdmin(other);
    const std::string theirs = other.Process().DataFile("session.json");
    ASSERT_EQ(other.Terminate(), 0);

    // Kept from before a logout.
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.Ok("Admin", "GetInfo")["username"], "admin") << "the file of the last login restores it";
    const std::string beforeLogout = p.Process().DataFile("session.json");
    p.Ok("Admin", "Logout");
    ASSERT_EQ(p.Terminate(), 0);

    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"written by hand", R"({"admin_id": 1, "username": "admin", "nickname": "", "role": "manager"})"},
        {"from another installation", theirs},
        {"kept from before a logout", beforeLogout},
    };
    for (const auto& c : cases) {
        WriteDataFile(p, "session.json", c.file);
        ASSERT_TRUE(p.Start()) << c.name;
        EXPECT_EQ(p.Err("Admin", "GetInfo")["message"], "未登录") << c.name;
        EXPECT_FALSE(std::filesystem::exists(p.Process().DataDir() / "session.json")) << c.name;
        ASSERT_EQ(p.Terminate(), 0) << c.name;
    }
}

}  // namespace
}  // namespace tellam::app
