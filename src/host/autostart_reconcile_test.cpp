/*
 * Checks that the autostart entry follows the settings, by two routes. The first tests write a
 * real desktop entry into the fixture's folder and read its Exec line back; the last goes through
 * the App, with a fake entry whose failures the test picks. What reaches the log is checked as
 * well, since ReconcileAutostart returns nothing.
 */
#include "host/autostart_reconcile.h"

#include <gtest/gtest.h>

#include "platform/autostart/xdg_autostart.h"
#include "platform/fs/atomic_file.h"
#include "host/testing/ui_fixture.h"

namespace tellam::host {
namespace {

namespace autostart = platform::autostart;

class AutostartReconcileTest : public testing::UiFixture {
protected:
    std::filesystem::path Entry() const { return dir.path() / "autostart" / "tellam.desktop"; }
    // The Exec line of the entry, or nullopt when there is no entry.
    std::optional<std::string> ExecOfEntry() const {
        auto data = platform::fs::ReadFile(Entry());
        if (!data) return std::nullopt;
        auto at = data->find("\nExec=");
        // An entry without an Exec line gives "", which no case expects, so it cannot pass for a
        // missing entry.
        if (at == std::string::npos) return "";
        auto end = data->find('\n', at + 1);
        // "\nExec=" is 6 characters long, so the value starts at `at + 6`. Without a closing
        // newline `end` is npos and substr stops at the end of the data.
        return data->substr(at + 6, end - at - 6);
    }
    void Set(bool on, bool minimise) {
        cfg->Set(kAutostartConfigKey, on);
        cfg->Set(kAutostartMinimizeConfigKey, minimise);
    }

    // Installed where the path needs quoting.
    autostart::XdgAutostart entry{{"tellam", "禾岚会员管理系统", "/opt/He Lan/tellam", dir.path() / "autostart"}};
};

TEST_F(AutostartReconcileTest, EntryFollowsTheTwoSettings) {
    struct Case {
        bool autostart;
        bool minimise;
        std::optional<std::string> exec;  // nullopt: no entry
    };
    // The cases share one entry, so their order counts: written, rewritten without the flag,
    // removed, removed when already gone, then made anew.
    const Case cases[] = {
        {true, true, R"("/opt/He Lan/tellam" --hidden)"},
        {true, false, R"("/opt/He Lan/tellam")"},
        {false, true, std::nullopt},
        {false, false, std::nullopt},
        {true, true, R"("/opt/He Lan/tellam" --hidden)"},
    };
    for (const auto& c : cases) {
        Set(c.autostart, c.minimise);
        ReconcileAutostart(entry, *cfg, *log);
        EXPECT_EQ(ExecOfEntry(), c.exec) << c.autostart << c.minimise;
    }
    EXPECT_TRUE(sink->Records().empty());
}

TEST_F(AutostartReconcileTest, FreshInstallationStartsHiddenAndApplyTogglesTheEntry) {
    ReconcileAutostart(entry, *cfg, *log);  // defaults: on, minimised
    EXPECT_EQ(ExecOfEntry(), R"("/opt/He Lan/tellam" --hidden)");
    ASSERT_TRUE(ApplyAutostart(entry, false, true));
    EXPECT_FALSE(std::filesystem::exists(Entry()));
    ASSERT_TRUE(ApplyAutostart(entry, false, false));  // off again is no error
    ASSERT_TRUE(ApplyAutostart(entry, true, false));
    EXPECT_EQ(ExecOfEntry(), R"("/opt/He Lan/tellam")");
}

TEST_F(AutostartReconcileTest, UnsupportedSystemIsQuietOtherFailuresAreLogged) {
    auto& fake = backend->AutostartFake();
    fake.FailWith(autostart::ErrUnsupported);
    ReconcileAutostart(*app, *cfg, *log);
    EXPECT_TRUE(sink->Records().empty());

    // Any other error must give exactly one record, with the error's text unchanged.
    fake.FailWith(Error::New("autostart: write desktop entry: 磁盘已满"));
    ReconcileAutostart(*app, *cfg, *log);
    auto err = Logged("reconcile autostart failed");
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0]["level"], "ERROR");
    EXPECT_EQ(err[0]["error"], "autostart: write desktop entry: 磁盘已满");

    fake.FailWith(std::nullopt);
    Set(true, false);
    ReconcileAutostart(*app, *cfg, *log);
    // The fake holds the minimised flag of the entry: false is an entry that starts visibly,
    // nullopt is no entry.
    EXPECT_EQ(fake.Entry(), std::optional<bool>(false));
    EXPECT_TRUE(ApplyAutostart(*app, false, true));
    EXPECT_EQ(fake.Entry(), std::nullopt);
}

}  // namespace
}  // namespace tellam::host
