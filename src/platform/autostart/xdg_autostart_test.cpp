/*
 * Checks the quoting functions on their own, then the life of the entry file in temporary folders,
 * away from the user's real autostart folder. The last two tests set or clear the environment
 * variables, which EntryPath reads when the options give no folder.
 */
#include "platform/autostart/xdg_autostart.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::platform::autostart {
namespace {

// A file that cannot be opened gives an empty text, so the searches for expected lines then fail.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(XdgAutostart, QuotesExecArgumentsByTheDesktopEntryRules) {
    struct Case {
        const char* arg;
        const char* quoted;
    };
    // One path for each case: nothing to quote, a space, an escaped quote, an escaped dollar, a
    // percent sign doubled without quotes, and a backslash.
    const Case cases[] = {
        {"/opt/tellam/tellam", "/opt/tellam/tellam"},
        {"/home/shop/My Apps/tellam", "\"/home/shop/My Apps/tellam\""},
        {"/opt/a\"b", "\"/opt/a\\\"b\""},
        {"/opt/$HOME", "\"/opt/\\$HOME\""},
        {"/opt/100%", "/opt/100%%"},
        {"/opt/a\\b", "\"/opt/a\\\\b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteExecArg(c.arg), c.quoted) << c.arg;
    // The desktop file's own string escaping doubles the backslashes again.
    EXPECT_EQ(ExecLine("/opt/a\\b", true), "\"/opt/a\\\\\\\\b\" --hidden");
}

TEST(XdgAutostart, EnableWritesTheEntryAndDisableRemovesIt) {
    ::tellam::testing::TempDir dir;
    XdgAutostart a({.appName = "tellam",
                    .displayName = "禾岚会员管理系统",
                    .executable = "/opt/My Shop/tellam",
                    .folder = dir.path() / "autostart"});
    auto path = dir.path() / "autostart" / "tellam.desktop";
    // With no file yet, Enabled answers false and not an error.
    EXPECT_FALSE(a.Enabled().value());

    ASSERT_TRUE(a.Enable(true));
    std::string entry = Slurp(path);
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=禾岚会员管理系统\n"), std::string::npos);
    // The space in the path brings the quotes; the option stays outside them.
    EXPECT_NE(entry.find("\nExec=\"/opt/My Shop/tellam\" --hidden\n"), std::string::npos);
    EXPECT_TRUE(a.Enabled().value());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Enabling again replaces the entry: the line now ends right after the closing quote, without
    // the option.
    ASSERT_TRUE(a.Enable(false));
    EXPECT_NE(Slurp(path).find("\nExec=\"/opt/My Shop/tellam\"\n"), std::string::npos);

    // With `on` false, Apply goes to Disable and `hidden` plays no part.
    ASSERT_TRUE(a.Apply(false, true));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(a.Disable()) << "disabling twice is no error";
}

TEST(XdgAutostart, FolderFollowsXdgConfigHome) {
    ::tellam::testing::TempDir dir;
    ::tellam::testing::ScopedEnv env("XDG_CONFIG_HOME", dir.path().string());
    // Folder and executable both stay empty, so one comes from the environment and the other from
    // /proc/self/exe.
    XdgAutostart a({});
    EXPECT_EQ(a.EntryPath().value(), dir.path() / "autostart" / "tellam.desktop");
    ASSERT_TRUE(a.Enable(false));
    // Without an executable given, the entry names this very program.
    EXPECT_NE(Slurp(dir.path() / "autostart" / "tellam.desktop").find("shell_tests"), std::string::npos);
}

TEST(XdgAutostart, NoFolderAtAllIsUnsupported) {
    ::tellam::testing::ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
    ::tellam::testing::ScopedEnv h("HOME", std::nullopt);
    XdgAutostart a({});
    // EntryPath fails first, so no file is written.
    auto st = a.Enable(true);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrUnsupported));
}

}  // namespace
}  // namespace tellam::platform::autostart
