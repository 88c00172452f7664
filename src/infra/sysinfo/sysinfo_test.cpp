/*
 * Checks the system information readers in two ways. The parsers run on fixed texts, so their
 * results do not depend on the machine, while one test asks the real system. The folder test
 * changes the environment to see which variable wins.
 */
#include <gtest/gtest.h>

#include "infra/sysinfo/cpu.h"
#include "infra/sysinfo/host.h"
#include "infra/sysinfo/paths.h"
#include "testing/temp_dir.h"

namespace tellam::infra::sysinfo {
namespace {

// The comment line has no "=" and is skipped, and ID is a key the parser ignores.
TEST(SysInfo, OSReleaseTakesPrettyNameElseNameAndUnquotes) {
    auto debian = ParseOSRelease(
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=\"12\"\n# comment\nID=debian\n");
    EXPECT_EQ(debian.Name, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(debian.Version, "12");
    auto plain = ParseOSRelease("NAME='Arch Linux'\nVERSION_ID=rolling\n");
    EXPECT_EQ(plain.Name, "Arch Linux");
    EXPECT_EQ(plain.Version, "rolling");
    // Without the C++ escapes the value reads "Say \"hi\"", so this covers backslashes inside
    // double quotes.
    EXPECT_EQ(ParseOSRelease("PRETTY_NAME=\"Say \\\"hi\\\"\"\n").Name, "Say \"hi\"");
    auto none = ParseOSRelease("");
    EXPECT_TRUE(none.Name.empty() && none.Version.empty());
}

TEST(SysInfo, MemInfoGivesBytes) {
    EXPECT_EQ(ParseMemInfo("MemTotal:       16318480 kB\nMemFree:  1 kB\n"), 16318480ull * 1024);
    EXPECT_EQ(ParseMemInfo("MemFree: 1 kB\n"), 0u);
    // A value that does not start with a digit fails to parse and leaves 0, the same answer as a
    // missing line.
    EXPECT_EQ(ParseMemInfo("MemTotal: lots\n"), 0u);
}

TEST(SysInfo, CPUInfoCountsProcessorsAndTakesTheFirstModel) {
    auto cpu = ParseCPUInfo(
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n\n"
        "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n");
    EXPECT_EQ(cpu.ModelName, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz");
    EXPECT_EQ(cpu.LogicalCount, 2);
    // ARM kernels list processors without a model name.
    auto arm = ParseCPUInfo("processor\t: 0\nBogoMIPS\t: 48.00\n");
    EXPECT_TRUE(arm.ModelName.empty());
    EXPECT_EQ(arm.LogicalCount, 1);
}

// Only lower bounds are checked, since the real values differ from machine to machine.
TEST(SysInfo, ThisMachineAnswers) {
    EXPECT_GT(Host().TotalMemory, 0u);
    EXPECT_FALSE(Host().Hostname.empty());
    EXPECT_GT(CPU().LogicalCount, 0);
}

TEST(SysInfo, FoldersFollowTheConfigurationFolder) {
    testing::ScopedDataDir data;
    EXPECT_EQ(DataDir(), data.data_dir());
    EXPECT_EQ(LogFile(), data.data_dir() / "logs" / "app.log");
    EXPECT_EQ(WebView2DataDir(), data.data_dir() / "webview2");
    {
        // A relative XDG_CONFIG_HOME does not count; HOME/.config is used.
        testing::ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");
        // HOME is set as well, so the expected path does not depend on the account running the
        // test.
        testing::ScopedEnv home("HOME", data.config_home().string());
        EXPECT_EQ(DataDir(), data.config_home() / ".config" / "tellam");
    }
}

}  // namespace
}  // namespace tellam::infra::sysinfo
