/*
 * Checks the start-up binding against real files, with a fixed clock and a logger that writes to
 * memory. Place puts bytes where the binding file belongs, Bound builds a manager and runs Bind,
 * and Backups and Warnings show what was moved aside and reported. The tests at the end need no
 * manager: they call the install file's encoder and decoder, the zoned time functions and the
 * build identity parser directly.
 */
#include "infra/distribution/distribution_manager.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "infra/distribution/build_identity.h"
#include "infra/distribution/install_file.h"
#include "platform/fs/atomic_file.h"
#include "testing/log_records.h"
#include "testing/temp_dir.h"

namespace tellam::infra::distribution {
namespace {

namespace fs = platform::fs;
using namespace std::chrono;

// 2024-05-01 10:20:30.123456 in Shanghai.
const system_clock::time_point kNow = sys_days(2024y / May / 1) + 2h + 20min + 30s + 123456us;

// Leaves BoundAt and BoundVersion unset, so tests that compare whole identities fill them in
// themselves.
Info Identity(std::string code) {
    Info i;
    i.Code = std::move(code);
    i.Name = "华东代理";
    i.HideAboutContact = true;
    i.Meta = {{"region", "east"}};
    return i;
}

class DistributionBind : public ::testing::Test {
protected:
    // The fault is set through a free function and would outlast the fixture, so it is cleared
    // here lest it break writes in later tests.
    void TearDown() override { fs::SetWriteFaultForTesting(fs::WriteFault::None); }

    // The fixture does not create the "tellam" folder, so a first binding has to make it.
    std::filesystem::path file() const { return dir.path() / "tellam" / "install"; }

    // Managers keep a reference to this clock. The tests hold them as locals, which are destroyed
    // before the fixture and its clock.
    base::FakeClock clock{kNow};

    std::unique_ptr<DistributionManager> Bound(Info build) {
        auto m = std::make_unique<DistributionManager>(log, file(), std::move(build), "1.2.0", clock);
        m->Bind();
        return m;
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void Place(std::string_view bytes) {
        ASSERT_TRUE(fs::EnsureDir(file().parent_path()));
        ASSERT_TRUE(fs::WriteFileAtomic(file(), bytes, fs::FileMode::Private));
    }

    // The iterator throws when the folder is missing, so this is for use after Place or a
    // successful binding has created it.
    std::vector<std::string> Backups() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(file().parent_path())) {
            auto name = e.path().filename().string();
            if (name.starts_with("install.bak-")) out.push_back(name);
        }
        return out;
    }

    std::vector<nlohmann::ordered_json> Warnings() const { return testing::Warnings(*sink); }

    testing::TempDir dir;
    std::shared_ptr<logger::MemorySink> sink = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log = std::make_shared<logger::Logger>(sink);
};

TEST_F(DistributionBind, NoFileNoBuildIdentityBindsNothingAndWritesNothing) {
    auto m = Bound(Info{});
    EXPECT_FALSE(m->Bound());
    EXPECT_FALSE(m->Persisted());
    EXPECT_FALSE(std::filesystem::exists(file()));
    // Having no identity at all is an ordinary start, so TryBind returns Ok and Bind logs nothing.
    EXPECT_TRUE(sink->Records().empty());
}

TEST_F(DistributionBind, NoFileWritesTheBuildIdentityWithTimeAndVersion) {
    auto m = Bound(Identity("acme"));
    EXPECT_TRUE(m->Bound());
    EXPECT_TRUE(m->Persisted());
    EXPECT_FALSE(m->Mismatch());
    // The mask keeps the read, write and execute bits of owner, group and others; the file must be
    // exactly 0600.
    EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto stored = DecodeInstallFile(fs::ReadFile(file()).value());
    ASSERT_TRUE(stored) << stored.error().Text();
    Info want = Identity("acme");
    // kNow is 02:20:30 UTC, which an offset of 8h shows as 10:20:30.
    want.BoundAt = ZonedTime{kNow, 8h};
    want.BoundVersion = "1.2.0";
    EXPECT_EQ(*stored, want);
    EXPECT_EQ(m->Current(), want);
    EXPECT_TRUE(sink->Records().empty());
}

TEST_F(DistributionBind, ExistingFileWinsOverAnotherBuildIdentityAndIsKept) {
    Info a = Identity("a");
    // The earlier day and the -5h offset differ from what a new binding would get here, so a
    // restamped or converted time would fail the comparison.
    a.BoundAt = ZonedTime{kNow - 24h, -5h};
    a.BoundVersion = "1.0.0";
    const std::string bytes = EncodeInstallFile(a);
    Place(bytes);

    auto m = Bound(Identity("b"));
    EXPECT_EQ(m->Current(), a) << "the binding time keeps its own offset";
    EXPECT_TRUE(m->Persisted());
    EXPECT_TRUE(m->Mismatch());
    // Comparing the raw bytes shows that the file was not even rewritten with equal content.
    EXPECT_EQ(fs::ReadFile(file()).value(), bytes);
    auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "本地分销员绑定与安装包内嵌身份不一致，保留本地绑定");
    EXPECT_EQ(warnings[0]["boundCode"], "a");
    EXPECT_EQ(warnings[0]["buildCode"], "b");
}

TEST_F(DistributionBind, SameCodeOrNoBuildIdentityIsNoMismatch) {
    // Both managers below read this one file, the second after the first has bound.
    Place(EncodeInstallFile(Identity("a")));
    EXPECT_FALSE(Bound(Identity("a"))->Mismatch());
    EXPECT_FALSE(Bound(Info{})->Mismatch());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(DistributionBind, DamagedFileWithoutBuildIdentityIsQuarantined) {
    // Random bytes, valid JSON of another shape, and a file without a code all count as damaged.
    for (std::string bytes : {std::string("\x8f\x01garbage\xff", 11), std::string("[1,2]"),
                              std::string(R"({"version":1,"name":"x"})"), std::string(R"({"code":"a"})"),
                              std::string(R"({"version":1,"code":7})")}) {
        SCOPED_TRACE(bytes);
        // Each round starts with an empty folder, a new sink and a new logger, so the backup and
        // warning counts below belong to one input. Bound passes on whatever `log` holds at that
        // moment.
        std::filesystem::remove_all(file().parent_path());
        sink = std::make_shared<logger::MemorySink>();
        log = std::make_shared<logger::Logger>(sink);
        Place(bytes);

        auto m = Bound(Info{});
        EXPECT_FALSE(m->Bound());
        EXPECT_FALSE(std::filesystem::exists(file()));
        // The stamp is in local time, so 02:20:30 UTC appears as 102030 only when the process runs
        // at UTC+8.
        ASSERT_EQ(Backups(), std::vector<std::string>{"install.bak-20240501-102030.123456"});
        EXPECT_EQ(fs::ReadFile(file().parent_path() / Backups()[0]).value(), bytes);
        auto warnings = Warnings();
        // Quarantine logs the first warning when the rename succeeds; Bind logs the second for the
        // error TryBind returns because there is no built-in identity to fall back on.
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0]["msg"], "分销员绑定文件损坏，已隔离");
        EXPECT_EQ(warnings[1]["msg"], "分销员身份绑定未完成");
        EXPECT_EQ(warnings[1]["error"], "分销员绑定文件损坏，且当前安装包无内嵌身份");
    }
}

TEST_F(DistributionBind, DamagedFileIsReplacedByTheBuildIdentityAfterQuarantine) {
    Place("not json");
    // Quarantine frees the path, so the write that follows finds no file there and the binding
    // ends up persisted.
    auto m = Bound(Identity("acme"));
    EXPECT_TRUE(m->Persisted());
    EXPECT_EQ(m->Current().Code, "acme");
    EXPECT_EQ(Backups().size(), 1u);
    EXPECT_EQ(DecodeInstallFile(fs::ReadFile(file()).value()).value().Code, "acme");
}

TEST_F(DistributionBind, FailedWriteKeepsTheBuildIdentityInMemoryOnly) {
    // The fault stops the write at its sync step, before anything appears under the final name.
    fs::SetWriteFaultForTesting(fs::WriteFault::Sync);
    auto m = Bound(Identity("acme"));
    EXPECT_TRUE(m->Bound());
    EXPECT_FALSE(m->Persisted());
    EXPECT_FALSE(std::filesystem::exists(file()));
    auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // Only the prefix is compared, since the system's own error text follows it.
    EXPECT_TRUE(warnings[0]["error"].get<std::string>().starts_with("刷盘分销员绑定失败: ")) << warnings[0];
}

TEST_F(DistributionBind, UnreadableFileIsLeftForTheNextStart) {
    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(fs::EnsureDir(file()));
    // Reading a folder fails with something other than "not found", so TryBind stops before both
    // quarantine and write, and the folder stays where it is.
    auto m = Bound(Identity("acme"));
    EXPECT_FALSE(m->Persisted());
    EXPECT_EQ(m->Current().Code, "acme");
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0]["error"].get<std::string>().starts_with(
        "读取分销员绑定文件失败（保留原文件，下次启动重试）: "));
}

TEST_F(DistributionBind, WithoutConfigFolderTheBuildIdentityLivesInMemory) {
    // An empty path keeps the manager off the disk. With no code either there is nothing to lose,
    // so this one binds without a warning.
    DistributionManager none(log, {}, Info{}, "1.2.0", base::SystemClock());
    none.Bind();
    EXPECT_FALSE(none.Bound());
    EXPECT_TRUE(Warnings().empty());

    DistributionManager some(log, {}, Identity("acme"), "1.2.0", base::SystemClock());
    some.Bind();
    EXPECT_TRUE(some.Bound());
    EXPECT_FALSE(some.Persisted());
    // Both managers log to the same sink, so this single warning also confirms that the first one
    // stayed silent.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0]["error"], "配置目录不可用，分销员身份仅保留在内存");
}

TEST(InstallFile, LeavesEmptyFieldsOutAndReadsThemBackEmpty) {
    Info bare;
    bare.Code = "x";
    // The whole text is compared, including the final newline, so an empty name or an unset time
    // written out would fail here.
    EXPECT_EQ(EncodeInstallFile(bare), "{\"version\":1,\"code\":\"x\"}\n");
    EXPECT_EQ(DecodeInstallFile(EncodeInstallFile(bare)).value(), bare);
}

TEST(InstallFile, ZonedTimesRoundTrip) {
    for (const char* text : {"2024-05-01T10:20:30+08:00", "2024-05-01T10:20:30.5-03:30",
                             "1999-12-31T23:59:59.123456789Z"}) {
        auto t = ParseZonedTime(text);
        ASSERT_TRUE(t) << text;
        std::string again = FormatZonedTime(*t);
        // Offsets and fractions come back as written, with ".5" not padded. Only "Z" changes, to
        // the equal offset "+00:00".
        EXPECT_EQ(again, std::string(text).back() == 'Z' ? "1999-12-31T23:59:59.123456789+00:00" : text);
    }
    // In order: a day that does not exist, a space instead of "T", no offset, and no time at all.
    for (const char* bad : {"2024-02-30T10:00:00Z", "2024-05-01 10:20:30Z", "2024-05-01T10:20:30", "x"})
        EXPECT_FALSE(ParseZonedTime(bad)) << bad;
}

TEST(BuildIdentity, ReadsTheEscapedPairs) {
    // "%26" is decoded only after the text is split at "&", so it becomes part of the region's
    // value instead of starting a new pair.
    auto info = ParseBuildIdentity("code=acme&name=%E5%8D%8E%E4%B8%9C&hideAboutContact=1&meta.region=e%26w");
    ASSERT_TRUE(info) << info.error().Text();
    EXPECT_EQ(info->Code, "acme");
    EXPECT_EQ(info->Name, "华东");
    EXPECT_TRUE(info->HideAboutContact);
    EXPECT_EQ(info->Meta, (std::map<std::string, std::string>{{"region", "e&w"}}));
    EXPECT_EQ(ParseBuildIdentity("").value(), Info{});
    // In order: no code, an unknown key, a flag value outside the accepted ones, an escape cut
    // short, and a pair without "=".
    for (const char* bad : {"name=x", "code=a&color=red", "code=a&hideAboutContact=yes", "code=%E5%8", "code"})
        EXPECT_FALSE(ParseBuildIdentity(bad)) << bad;
}

}  // namespace
}  // namespace tellam::infra::distribution
