/*
 * Checks the lookup of the WeChat client against a folder tree built afresh for each fixture test:
 * a home, a shared data folder and a PATH folder. The fixture points the environment at them, its
 * helpers write desktop entries and executable scripts, and the tests then ask the locator what it
 * finds. The order test installs sources from the last one tried to the first, so each new find
 * has to win over those already there.
 */
#include "service/wechat/wechat_locator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace tellam::service {
namespace {

namespace fs = std::filesystem;

TEST(WechatLocatorTest, NamesOfTheClient) {
    // The literal holds single backslashes, so the last element is "weixin.EXE", which must pass
    // despite its letter case.
    EXPECT_TRUE(IsKnownWechatExe("C:\\Program Files\\Tencent\\Weixin\\weixin.EXE"));
    EXPECT_TRUE(IsKnownWechatExe("/opt/x/WeChat.exe"));
    // The whole last element has to match: this one merely begins like the client's name.
    EXPECT_FALSE(IsKnownWechatExe("/opt/x/WeChatUpdate.exe"));
    EXPECT_FALSE(IsKnownWechatExe(""));
    struct Case {
        const char* name;
        bool passes;
    } names[] = {{"微信", true}, {" WeChat ", true}, {"Weixin (Wine)", true}, {"微信开发者工具", false},
                 {"WeChat DevTools", false}, {"wechat developer", false}, {"QQ", false}, {"  ", false}};
    // Streaming the name tells which row failed, as EXPECT lets the loop go on.
    for (const auto& n : names) EXPECT_EQ(IsWechatDisplayName(n.name), n.passes) << n.name;
}

// A home folder with applications folders, a Wine prefix and a PATH of its own.
class LocatorTest : public ::testing::Test {
protected:
    // XDG_DATA_HOME and WINEPREFIX stay empty, so the tests rely on the fallbacks below home:
    // .local/share and .wine.
    LocatorTest() {
        env_.home = (dir_.path() / "home").string();
        env_.xdgDataDirs = (dir_.path() / "share").string();
        env_.path = (dir_.path() / "bin").string();
        fs::create_directories(dir_.path() / "bin");
        fs::create_directories(fs::path(env_.home) / ".local/share/applications");
        fs::create_directories(dir_.path() / "share/applications");
    }
    fs::path Apps() const { return fs::path(env_.home) / ".local/share/applications"; }
    // Both values are written as given, so callers supply the escaping a desktop entry needs.
    // Without `mime` the entry claims no scheme.
    void Entry(const fs::path& file, const std::string& name, const std::string& exec, const std::string& mime = "") {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n"
                            << (mime.empty() ? "" : "MimeType=" + mime + ";\n");
    }
    // A file made by ofstream has no execute permission; chmod adds it so that the file can count
    // as a program.
    fs::path Executable(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\n";
        chmod(p.c_str(), 0755);
        return p;
    }

    testing::TempDir dir_;
    WechatLocatorEnv env_;
};

TEST_F(LocatorTest, NothingInstalled) {
    // The entry claims the scheme but runs qq, so neither the lookup nor the opening of the URI
    // may accept it.
    Entry(Apps() / "qq.desktop", "QQ", "env /opt/qq/qq %U", "x-scheme-handler/weixin");
    auto got = LocateWechatInstalled(env_);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().Is(ErrWechatNotLocated));
    // A scheme another program has taken is never opened.
    EXPECT_FALSE(WechatSchemeHandler(env_, "weixin"));
    EXPECT_TRUE(OpenWechatRegisteredURI(env_).error().Is(ErrWechatNoScheme));
}

TEST_F(LocatorTest, SourcesInTheirOrder) {
    Executable(dir_.path() / "bin/wine");
    Executable(dir_.path() / "bin/WeChat.exe");
    auto path = LocateWechatInstalled(env_);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->source, "path");
    // The file found on PATH is run directly, without wine in front, although wine is there too.
    EXPECT_EQ(path->argv, std::vector<std::string>{(dir_.path() / "bin/WeChat.exe").string()});
    EXPECT_EQ(path->workdir, dir_.path() / "bin");

    // The exe lies in the default prefix and is started as two arguments, wine's full path and the
    // exe, from the exe's own folder.
    auto exe = Executable(fs::path(env_.home) / ".wine/drive_c/Program Files (x86)/Tencent/WeChat/WeChat.exe");
    auto wine = LocateWechatInstalled(env_);
    ASSERT_TRUE(wine);
    EXPECT_EQ(wine->source, "wine-prefix");
    EXPECT_EQ(wine->argv, (std::vector<std::string>{(dir_.path() / "bin/wine").string(), exe.string()}));
    EXPECT_EQ(wine->workdir, exe.parent_path());

    // Wine's own entries sit in a folder below applications. (GIO takes an
    // entry only when its program is on PATH, hence env in front.)
    Entry(Apps() / "wine/Programs/微信开发者工具.desktop", "微信开发者工具", "env wine C:\\\\devtools\\\\Weixin.exe");
    // Four backslashes here are two in the file, which the entry's string escaping reads as one.
    // The developer tools entry above also runs a Weixin.exe, so only its display name can rule it
    // out.
    Entry(Apps() / "wine/Programs/WeChat.desktop", "WeChat",
          "env WINEPREFIX=/x wine \"C:\\\\Program Files\\\\Tencent\\\\WeChat\\\\WeChat.exe\"");
    auto entry = LocateWechatInstalled(env_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->source, "desktop-entries");
    EXPECT_EQ(entry->entry, Apps() / "wine/Programs/WeChat.desktop");

    // Both handlers are named "Handler", so they count through their MimeType and not their name.
    // The xweixin one is written first, yet weixin must win because its scheme is tried first.
    Entry(dir_.path() / "share/applications/xweixin.desktop", "Handler", "env wine Weixin.exe %u",
          "x-scheme-handler/xweixin");
    Entry(dir_.path() / "share/applications/weixin.desktop", "Handler", "env wine Weixin.exe %u",
          "x-scheme-handler/weixin");
    auto protocol = LocateWechatInstalled(env_);
    ASSERT_TRUE(protocol);
    EXPECT_EQ(protocol->source, "protocol");
    EXPECT_EQ(protocol->entry, dir_.path() / "share/applications/weixin.desktop");
    EXPECT_EQ(WechatSchemeHandler(env_, "xweixin"), dir_.path() / "share/applications/xweixin.desktop");
}

TEST_F(LocatorTest, WinePrefixFromTheEnvironmentAndWineFromPath) {
    // A set WINEPREFIX is searched for the client, here in the Program Files folder without
    // "(x86)" and under the Weixin name.
    env_.winePrefix = (dir_.path() / "prefix").string();
    Executable(dir_.path() / "prefix/drive_c/Program Files/Tencent/Weixin/Weixin.exe");
    // Without wine on PATH the installation cannot be started.
    EXPECT_FALSE(LocateWechatInstalled(env_));
    Executable(dir_.path() / "bin/wine");
    auto got = LocateWechatInstalled(env_);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->source, "wine-prefix");
}

}  // namespace
}  // namespace tellam::service
