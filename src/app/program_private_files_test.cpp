// The real program's data folder as another account on the machine would
// see it: nothing in it readable by anyone but the program's own account,
// after a fresh start and after a start over a folder an older run left
// open; and what a save cut short by a kill left behind is gone.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/program_process.h"

namespace tellam::app {
namespace {

using testing::BridgedProgram;

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return 01000;  // missing: matches no mode
    return st.st_mode & 0777;
}

TEST(ProgramPrivateFiles, TheDataFolderIsTheProgramsAloneAfterEveryStart) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const auto dir = p.Process().DataDir();
    // The data file is in use, so its write-ahead log and index are there too.
    for (const char* folder : {"", "logs"}) EXPECT_EQ(ModeOf(dir / folder), 0700u) << "folder " << folder;
    for (const char* file : {"data.db", "data.db-wal", "data.db-shm", "config.yaml", "logs/app.log", "logs/crash.log"})
        EXPECT_EQ(ModeOf(dir / file), 0600u) << file;
    ASSERT_EQ(p.Terminate(), 0);

    // An older run left everything open to others, and a save was cut short.
    for (const char* folder : {"", "logs"}) ASSERT_EQ(::chmod((dir / folder).c_str(), 0755), 0);
    for (const char* file : {"data.db", "config.yaml", "logs/app.log"}) ASSERT_EQ(::chmod((dir / file).c_str(), 0644), 0);
    std::filesystem::create_directories(dir / "uploads");
    ASSERT_EQ(::chmod((dir / "uploads").c_str(), 0755), 0);
    std::ofstream(dir / "uploads" / "logo.png") << "png";
    ASSERT_EQ(::chmod((dir / "uploads" / "logo.png").c_str(), 0644), 0);
    std::ofstream(dir / "config.yaml.tmp-4711") << "log:\n  level: cut sh";

    ASSERT_TRUE(p.Start());
    for (const char* folder : {"", "logs", "uploads"}) EXPECT_EQ(ModeOf(dir / folder), 0700u) << "folder " << folder;
    for (const char* file : {"data.db", "data.db-wal", "config.yaml", "logs/app.log", "uploads/logo.png"})
        EXPECT_EQ(ModeOf(dir / file), 0600u) << file;
    EXPECT_FALSE(std::filesystem::exists(dir / "config.yaml.tmp-4711"));
    EXPECT_TRUE(p.Process().WaitForLog("数据目录中有其他用户可以访问的文件或文件夹，已改为仅本用户可用"));
    EXPECT_TRUE(p.Process().WaitForLog("已删除上次保存中断时留下的临时文件"));
    ASSERT_EQ(p.Terminate(), 0);
}

}  // namespace
}  // namespace tellam::app
