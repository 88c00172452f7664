/*
 * Runs a real FeedEngine against a local feed whose routes the tests set, and judges it by the
 * returned errors and the files on disk. A test first puts a manifest and a package on the feed,
 * then calls Check, DownloadAndStage and Restart in that order on one engine, because the offer
 * and the staged package live inside it. The program folder, the staging folder and the feed last
 * for the whole test, so later cases of a table see what earlier ones left. A route served again
 * replaces the former one, which makes the order of the serving calls matter.
 */
#include "infra/updater/engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "infra/updater/fetch.h"
#include "infra/updater/package.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"
#include "testing/update_feed.h"

namespace tellam::infra::updater {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ElfBytes;
using testing::MakeTarGz;
using testing::TarEntry;
using testing::UpdateFeed;

// A program folder with the installed files, a staging folder and an engine
// on a feed of the test, as a program of version 1.5.36 would have them.
class EngineTest : public ::testing::Test {
protected:
    // The texts written here are the ones ExpectInstalledUntouched compares with, so both must
    // change together.
    void SetUp() override {
        fs::create_directories(programDir());
        Write(programDir() / "tellam", "old program");
        Write(programDir() / "tellam-gtk.so", "old module");
    }

    fs::path programDir() const { return dir_.path() / "program"; }
    // SetUp leaves this folder uncreated: the engine has to make it, and one test puts a link in
    // its place first.
    fs::path stagingDir() const { return dir_.path() / "cache" / "update"; }

    // ASSERT_TRUE returns from this helper only; the calling test goes on after a failed write,
    // with the failure recorded.
    static void Write(const fs::path& p, const std::string& data) {
        ASSERT_TRUE(platform::fs::WriteFileAtomic(p, data, platform::fs::FileMode::Private));
    }
    // An unreadable file gives a marker text, so a comparison fails with a clear message instead
    // of ending the run.
    static std::string Read(const fs::path& p) { return platform::fs::ReadFile(p).value_or("<missing>"); }

    // Builds a new engine on each call, with no offer and nothing staged. A test that downloads
    // must therefore keep the engine it called Check on. Inside the fixture this name hides the
    // Engine interface.
    std::unique_ptr<FeedEngine> Engine(std::string feedPath = "/stable.json", fs::path program = {},
                                       const std::function<void(FeedEngineOptions&)>& adjust = {}) {
        FeedEngineOptions o;
        o.feedURL = feed_.URL(feedPath);
        o.version = "1.5.36";
        o.install.program = program.empty() ? programDir() / "tellam" : program;
        o.install.args = {"--hidden"};
        o.stagingDir = stagingDir();
        // Two seconds keep the stall test short; a test that needs a slow transfer to live longer
        // raises it through adjust.
        o.stallWindow = std::chrono::seconds(2);
        // Only counts, so a restart can be observed without ending the test process. It captures
        // the fixture, which must outlive the engine.
        o.quit = [this] { ++quits_; };
        // Runs last, so a test can override any of the defaults above.
        if (adjust) adjust(o);
        return std::make_unique<FeedEngine>(std::move(o));
    }

    // The package staged for a restart, if any.
    bool Staged() const { return fs::exists(stagingDir() / "update.tar.gz"); }
    // The absence of tellam.previous shows that no half-done replacement was left behind, which
    // the contents alone would not tell.
    void ExpectInstalledUntouched() {
        EXPECT_EQ(Read(programDir() / "tellam"), "old program");
        EXPECT_EQ(Read(programDir() / "tellam-gtk.so"), "old module");
        EXPECT_FALSE(fs::exists(programDir() / "tellam.previous"));
    }

    // Checks the feed for `manifest` and downloads what it offers.
    Status CheckAndDownload(const json& manifest) {
        // Serving the manifest does not touch the package route, so a caller can prepare a
        // different one beforehand.
        feed_.ServeManifest(manifest);
        auto engine = Engine();
        auto found = engine->Check(std::chrono::seconds(10));
        if (!found) return Fail(found.error());
        // An EXPECT, because ASSERT macros need a void function and this one returns a Status.
        EXPECT_TRUE(found->has_value());
        // The same engine must do both steps, as it downloads the release its own Check found. A
        // null progress function is accepted.
        return engine->DownloadAndStage(nullptr);
    }

    testing::TempDir dir_;
    UpdateFeed feed_;
    int quits_ = 0;
};

// Each case alters one thing in a manifest that would otherwise offer 2.3.2, so the outcome can be
// put down to that change.
TEST_F(EngineTest, TheManifestDecidesWhetherANewerReleaseIsOffered) {
    const std::string pkg = testing::GoodPackage();
    struct Case {
        std::string what;
        std::function<void(json&)> change;
        std::string version;  // empty: none offered
        std::string error;    // a part of the failure's text
    };
    std::vector<Case> cases = {
        {"a newer stable version", [](json&) {}, "2.3.2", ""},
        {"a leading v", [](json& m) { m["version"] = "v2.3.2"; }, "2.3.2", ""},
        {"schema 1 stated or not", [](json& m) { m.erase("schemaVersion"); }, "2.3.2", ""},
        {"the running version", [](json& m) { m["version"] = "1.5.36"; }, "", ""},
        {"an older one", [](json& m) { m["version"] = "1.5.9"; }, "", ""},
        {"a pre-release of the running one", [](json& m) { m["version"] = "1.5.36-rc.1"; }, "", ""},
        {"a pre-release of the next one", [](json& m) { m["version"] = "1.5.37-beta.2"; }, "1.5.37-beta.2", ""},
        {"numeric parts, not text", [](json& m) { m["version"] = "1.5.100"; }, "1.5.100", ""},
        {"a newer schema", [](json& m) { m["schemaVersion"] = 2; }, "", "schemaVersion"},
        {"no version", [](json& m) { m.erase("version"); }, "", "缺少版本号"},
        {"a version that is not semantic", [](json& m) { m["version"] = "2.3"; }, "", "版本号无效"},
        {"only a Windows artefact", [](json& m) { m["artifacts"][0]["platform"] = "windows"; }, "", "没有适用于本机"},
        {"an arm artefact", [](json& m) { m["artifacts"][0]["arch"] = "arm64"; }, "", "没有适用于本机"},
        {"arch in capitals", [](json& m) { m["artifacts"][0]["arch"] = "X86_64"; }, "2.3.2", ""},
        {"platform left out", [](json& m) { m["artifacts"][0].erase("platform"); }, "2.3.2", ""},
        {"a signed artefact", [](json& m) { m["artifacts"][0]["signature"] = "c2ln"; }, "", "带有签名"},
        {"no digest", [](json& m) { m["artifacts"][0].erase("digest"); }, "", "没有给出更新包的摘要"},
        {"an unknown digest kind", [](json& m) { m["artifacts"][0]["digestAlgo"] = "md5"; }, "", "摘要算法不受支持"},
        {"an artefact on plain HTTP elsewhere",
         [](json& m) { m["artifacts"][0]["url"] = "http://updates.example.net/tellam.tar.gz"; }, "", "不安全"},
        {"an artefact on another loopback address",
         [](json& m) { m["artifacts"][0]["url"] = "http://127.0.0.2:80/tellam.tar.gz"; }, "", "不安全"},
        {"an ftp artefact", [](json& m) { m["artifacts"][0]["url"] = "ftp://127.0.0.1/tellam.tar.gz"; }, "", "不安全"},
    };
    for (const Case& c : cases) {
        // A fresh manifest for each case keeps one case's change from reaching the next.
        json m = feed_.ManifestFor("2.3.2", pkg);
        c.change(m);
        feed_.ServeManifest(m);
        auto got = Engine()->Check(std::chrono::seconds(10));
        // Failures are matched by a part of their text, which leaves the rest of the message free
        // to change.
        if (!c.error.empty()) {
            ASSERT_FALSE(got) << c.what;
            EXPECT_NE(got.error().Text().find(c.error), std::string::npos) << c.what << ": " << got.error().Text();
            continue;
        }
        ASSERT_TRUE(got) << c.what << ": " << got.error().Text();
        // No release counts as an empty version, so a case with neither version nor error means a
        // check that succeeds and offers nothing.
        EXPECT_EQ(got->has_value() ? (*got)->version : "", c.version) << c.what;
    }
}

TEST_F(EngineTest, TheRequestNamesThisMachineAndTheStatusDecides) {
    feed_.ServeManifest(feed_.ManifestFor("2.3.2", testing::GoodPackage()));
    ASSERT_TRUE(Engine()->Check(std::chrono::seconds(10)));
    // The machine is named amd64 in the request, whereas the manifest may also call it X86_64, as
    // the table in the test before shows.
    EXPECT_EQ(feed_.Requests().back(), "/stable.json?platform=linux&arch=amd64&version=1.5.36");

    // The manifest is served under the filled-in path, so the check finds it only when all three
    // placeholders are replaced. has_value is needed as well, because a 404 also counts as a
    // successful check.
    feed_.ServeManifest(feed_.ManifestFor("2.3.2", testing::GoodPackage()), "/linux/amd64/1.5.36.json");
    auto placed = Engine("/{{platform}}/{{arch}}/{{version}}.json")->Check(std::chrono::seconds(10));
    ASSERT_TRUE(placed && placed->has_value()) << (placed ? "" : placed.error().Text());

    struct Case {
        int status;
        bool offered;
        bool fails;
    };
    // 204 and 404 mean that there is no release and are not errors; 500 and 403 make the check
    // fail, so a broken feed is not taken for an up-to-date program.
    for (Case c : {Case{204, false, false}, Case{404, false, false}, Case{500, false, true}, Case{403, false, true}}) {
        feed_.Serve("/stable.json", c.status, "");
        auto got = Engine()->Check(std::chrono::seconds(10));
        EXPECT_EQ(!got, c.fails) << c.status;
        if (got) {
            EXPECT_EQ(got->has_value(), c.offered) << c.status;
        }
    }

    // This is 8388609 bytes, one more than kMaxManifestBytes. Spaces alone are not valid JSON
    // either, so the exact error below is what proves that the size limit stopped it.
    feed_.Serve("/stable.json", 200, std::string((8 << 20) + 1, ' '), "application/json");
    auto big = Engine()->Check(std::chrono::seconds(10));
    ASSERT_FALSE(big);
    EXPECT_TRUE(big.error().Is(ErrManifestTooLarge));
}

TEST_F(EngineTest, RedirectsAreFollowedByTheRuleOnEveryHop) {
    feed_.ServeManifest(feed_.ManifestFor("2.3.2", testing::GoodPackage()), "/real.json");
    // Takes the target by value, since the handler runs long after this call has returned. Calling
    // it again for a path replaces the earlier redirect.
    auto redirectTo = [this](std::string path, std::string to) {
        feed_.Serve(std::move(path), [to](const platform::http::Request&, platform::http::Response& r) {
            r.status = 302;
            r.SetHeader("Location", to);
        });
    };
    redirectTo("/stable.json", "/real.json");
    auto followed = Engine()->Check(std::chrono::seconds(10));
    ASSERT_TRUE(followed && followed->has_value()) << (followed ? "" : followed.error().Text());

    // The port stays the same and only the host differs, so the refusal comes from the address.
    // The text is checked because a failed connection would be an error too.
    redirectTo("/stable.json", "http://127.0.0.2:" + std::to_string(feed_.Port()) + "/real.json");
    auto elsewhere = Engine()->Check(std::chrono::seconds(10));
    ASSERT_FALSE(elsewhere);
    EXPECT_NE(elsewhere.error().Text().find("不安全"), std::string::npos) << elsewhere.error().Text();

    // The two paths point at each other, so the chain ends only by the limit on redirects.
    redirectTo("/stable.json", "/loop");
    redirectTo("/loop", "/stable.json");
    auto loop = Engine()->Check(std::chrono::seconds(10));
    ASSERT_FALSE(loop);
    EXPECT_TRUE(loop.error().Is(ErrFeedTooManyRedirects));

    // The package's own address sent on to plain HTTP elsewhere.
    json m = feed_.ManifestFor("2.3.2", testing::GoodPackage());
    // Must come after ManifestFor, which serves the package on this path and would overwrite the
    // redirect.
    redirectTo("/tellam.tar.gz", "http://127.0.0.2:" + std::to_string(feed_.Port()) + "/tellam.tar.gz");
    // Also replaces the looping redirect on /stable.json, without which the next check would fail.
    feed_.ServeManifest(m);
    auto engine = Engine();
    // The check passes because the manifest's own address is acceptable; the bad hop shows only
    // when the package is fetched.
    ASSERT_TRUE(engine->Check(std::chrono::seconds(10)));
    Status st = engine->DownloadAndStage(nullptr);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().Text().find("不安全"), std::string::npos) << st.error().Text();
    EXPECT_FALSE(Staged());
    ExpectInstalledUntouched();
}

TEST_F(EngineTest, ADownloadIsStagedOnlyWhenItsDigestAndSizeHold) {
    const std::string pkg = testing::GoodPackage();
    // A SHA-256 digest is 32 bytes, which Base64 writes as 44 characters, the last of them a
    // padding sign. The loop strips it to get the form that some feeds may send.
    std::string unpadded = testing::Sha256Base64(pkg);
    while (unpadded.ends_with('=')) unpadded.pop_back();
    struct Case {
        std::string what;
        std::function<void(json&)> change;
        std::string error;  // empty: staged
    };
    // The accepted cases come first, so the failing ones start with a package already staged.
    // Their check that nothing is staged thus also proves that a failed download leaves no older
    // package behind.
    std::vector<Case> cases = {
        {"the manifest's digest", [](json&) {}, ""},
        {"the digest without padding", [&](json& m) { m["artifacts"][0]["digest"] = unpadded; }, ""},
        {"sha512", [&](json& m) {
             m["artifacts"][0]["digestAlgo"] = "sha512";
             m["artifacts"][0]["digest"] = testing::Sha512Base64(pkg);
         }, ""},
        {"no size given", [](json& m) { m["artifacts"][0].erase("size"); }, ""},
        {"another file's digest", [](json& m) { m["artifacts"][0]["digest"] = testing::Sha256Base64("other"); }, "摘要不符"},
        {"more bytes than the size", [&](json& m) { m["artifacts"][0]["size"] = pkg.size() - 1; }, "大小超出限制"},
    };
    for (const Case& c : cases) {
        json m = feed_.ManifestFor("2.3.2", pkg);
        c.change(m);
        // Uses a new engine for each case but the same staging folder.
        Status st = CheckAndDownload(m);
        if (c.error.empty()) {
            EXPECT_TRUE(st) << c.what << ": " << st.error().Text();
            EXPECT_TRUE(Staged()) << c.what;
        } else {
            ASSERT_FALSE(st) << c.what;
            EXPECT_NE(st.error().Text().find(c.error), std::string::npos) << c.what << ": " << st.error().Text();
            EXPECT_FALSE(Staged()) << c.what;
            // The partial file must go too, not just the finished one.
            EXPECT_FALSE(fs::exists(stagingDir() / "download.part")) << c.what;
        }
        ExpectInstalledUntouched();
    }

    // An empty body has an error of its own, distinct from a wrong digest or size.
    json empty = feed_.ManifestFor("2.3.2", "");
    Status st = CheckAndDownload(empty);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrPayloadEmpty)) << st.error().Text();
}

TEST_F(EngineTest, OnlyAPackageOfTheProgramsOwnElfFilesIsStaged) {
    // The two contents differ, so the files cannot be mistaken for each other.
    const std::string prog = ElfBytes("p"), mod = ElfBytes("m");
    struct Case {
        std::string what;
        std::string package;
        const Error* error;  // null: staged
    };
    // Two files and 100 folder entries make 102. A "./" entry is allowed by itself, as the second
    // case below shows, so only the number of entries can be the reason for refusal.
    std::vector<TarEntry> many{{"tellam", prog}, {"tellam-gtk.so", mod}};
    for (int i = 0; i < 100; ++i) many.emplace_back(TarEntry::Dir, "./");
    // The errors fall into three kinds: unsupported for a wrong set of files or a wrong file type,
    // unsafe entry for links, special files and paths that lead outside, and too large for the
    // entry count. 183 is the ELF machine number of 64-bit ARM.
    std::vector<Case> cases = {
        {"the two files", MakeTarGz({{"tellam", prog}, {"tellam-gtk.so", mod}}), nullptr},
        {"under ./ with pagewell", MakeTarGz({{TarEntry::Dir, "./"}, {"./tellam", prog}, {"./tellam-gtk.so", mod}, {"./pagewell", prog}}), nullptr},
        {"a shell script as the program", MakeTarGz({{"tellam", "#!/bin/sh\necho hi\n"}, {"tellam-gtk.so", mod}}), &ErrPackageUnsupported},
        {"an ARM program", MakeTarGz({{"tellam", ElfBytes("p", 183)}, {"tellam-gtk.so", mod}}), &ErrPackageUnsupported},
        {"no display module", MakeTarGz({{"tellam", prog}}), &ErrPackageUnsupported},
        {"a file besides", MakeTarGz({{"tellam", prog}, {"tellam-gtk.so", mod}, {"README", prog}}), &ErrPackageUnsupported},
        {"a file in a folder", MakeTarGz({{"tellam", prog}, {"tellam-gtk.so", mod}, {"bin/tellam", prog}}), &ErrPackageUnsupported},
        {"a hard link", MakeTarGz({{"tellam", prog}, {TarEntry::Hardlink, "tellam-gtk.so", "tellam"}}), &ErrPackageUnsafeEntry},
        {"a symbolic link", MakeTarGz({{"tellam", prog}, {TarEntry::Symlink, "tellam-gtk.so", "/etc/passwd"}}), &ErrPackageUnsafeEntry},
        {"an absolute path", MakeTarGz({{"/tellam", prog}, {"tellam-gtk.so", mod}}), &ErrPackageUnsafeEntry},
        {"a climb out", MakeTarGz({{"../tellam", prog}, {"tellam-gtk.so", mod}}), &ErrPackageUnsafeEntry},
        {"a FIFO", MakeTarGz({{"tellam", prog}, {"tellam-gtk.so", mod}, {TarEntry::Fifo, "pagewell"}}), &ErrPackageUnsafeEntry},
        {"over 100 entries", MakeTarGz(many), &ErrPackageTooLarge},
        {"not an archive", ElfBytes("x"), &ErrPackageUnsupported},
    };
    for (const Case& c : cases) {
        // The manifest is made from the very package under test, so its digest matches and a
        // refusal comes from the contents.
        Status st = CheckAndDownload(feed_.ManifestFor("2.3.2", c.package));
        if (c.error == nullptr) {
            EXPECT_TRUE(st) << c.what << ": " << st.error().Text();
        } else {
            ASSERT_FALSE(st) << c.what;
            EXPECT_TRUE(st.error().Is(*c.error)) << c.what << ": " << st.error().Text();
            EXPECT_FALSE(Staged()) << c.what;
        }
        ExpectInstalledUntouched();
    }

    json zip = feed_.ManifestFor("2.3.2", testing::GoodPackage());
    zip["artifacts"][0]["url"] = "/tellam.zip";
    // The bytes are those of a good package and are really served, so neither a missing file nor
    // its contents explains the failure; the .zip name does.
    feed_.Serve("/tellam.zip", 200, testing::GoodPackage());
    Status st = CheckAndDownload(zip);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrPackageUnsupported));
}

TEST_F(EngineTest, AnUnwritableProgramFolderFailsBeforeTheFirstByte) {
    fs::path program = programDir() / "tellam";
    ::chmod(programDir().c_str(), 0555);
    if (::access(programDir().c_str(), W_OK) == 0) {
        // Running as root, permissions do not hold: a folder of sysfs does.
        program = "/sys/tellam";
    }
    feed_.ServeManifest(feed_.ManifestFor("2.3.2", testing::GoodPackage()));
    auto engine = Engine("/stable.json", program);
    ASSERT_TRUE(engine->Check(std::chrono::seconds(10)));
    // The result is kept and asserted only after the folder is writable again. An assertion that
    // returned earlier would leave a read-only folder that the clean-up could not empty.
    Status st = engine->DownloadAndStage(nullptr);
    ::chmod(programDir().c_str(), 0755);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "程序所在文件夹不可写，无法自动更新：" + program.parent_path().string());
    // The manifest request is expected here; the package must not have been asked for, since the
    // folder is tested before the download.
    for (const std::string& r : feed_.Requests()) EXPECT_EQ(r.find("/tellam.tar.gz"), std::string::npos) << r;
}

TEST_F(EngineTest, AStagingFolderThatIsNotOursIsMadeAnew) {
    testing::TempDir elsewhere;
    // Makes only the parent, leaving the last name free for the link.
    fs::create_directories(stagingDir().parent_path());
    fs::create_symlink(elsewhere.path(), stagingDir());
    ASSERT_TRUE(CheckAndDownload(feed_.ManifestFor("2.3.2", testing::GoodPackage())));
    struct stat st{};
    // lstat looks at the name itself; stat would follow a link and report a folder even if the
    // link were still there.
    ASSERT_EQ(::lstat(stagingDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing may have been written through the link into the folder it pointed to.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_TRUE(Staged());
}

TEST_F(EngineTest, AFeedThatStallsEndsTheDownload) {
    const std::string pkg = testing::GoodPackage();
    json m = feed_.ManifestFor("2.3.2", pkg);
    // Sends one byte every 200 ms, about ten in the two-second stall window. The download must
    // still end as stalled, so a mere trickle does not keep it alive.
    feed_.Serve("/tellam.tar.gz", [pkg](const platform::http::Request&, platform::http::Response& r) {
        r.stream = [pkg](const platform::http::BodyWriter& write) {
            for (char c : pkg) {
                // A failed write means that the client has gone, and returning then frees the
                // handler instead of letting it sleep through the rest.
                if (!write(std::string_view(&c, 1))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        };
    });
    feed_.ServeManifest(m);
    auto engine = Engine();
    ASSERT_TRUE(engine->Check(std::chrono::seconds(10)));
    Status st = engine->DownloadAndStage(nullptr);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "下载更新失败：长时间没有收到数据");
    EXPECT_FALSE(Staged());
}

// The program's exit must not wait for a slow feed: a stop ends the check or
// download under way, also while bytes keep trickling in.
TEST_F(EngineTest, AStopEndsTheCheckAndTheDownloadUnderWay) {
    const std::string pkg = testing::GoodPackage();
    // The manifest first: making it serves the whole package at once, which
    // the trickling route below replaces.
    json m = feed_.ManifestFor("2.3.2", pkg);
    feed_.Serve("/tellam.tar.gz", [pkg](const platform::http::Request&, platform::http::Response& r) {
        r.stream = [pkg](const platform::http::BodyWriter& write) {
            // Ends when the client goes; the cap only bounds a broken test.
            for (int i = 0; i < 1200; ++i) {
                // The index wraps round, so the stream can run past the end of the package; 1200
                // steps of 50 ms bound it to about a minute.
                if (!write(std::string_view(pkg.data() + i % pkg.size(), 1))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        };
    });
    feed_.ServeManifest(m);
    std::stop_source stop;
    // The long stall window keeps the stall rule from ending this slow download before the stop
    // does.
    auto engine = Engine("/stable.json", {}, [&stop](FeedEngineOptions& o) {
        o.stop = stop.get_token();
        o.stallWindow = std::chrono::seconds(60);
    });
    ASSERT_TRUE(engine->Check(std::chrono::seconds(10)));

    std::promise<void> firstByte;
    // Progress may be reported many times, but setting a promise twice throws, so only the first
    // report sets it.
    std::once_flag once;
    auto download = std::async(std::launch::async, [&] {
        return engine->DownloadAndStage([&](const EngineProgress&) { std::call_once(once, [&] { firstByte.set_value(); }); });
    });
    // Waiting for the first progress report makes sure that the stop arrives in the middle of the
    // transfer and not before it.
    firstByte.get_future().get();
    stop.request_stop();
    Status st = download.get();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrFetchStopped)) << st.error().Text();
    EXPECT_FALSE(Staged());
    EXPECT_FALSE(fs::exists(stagingDir() / "download.part"));

    // A requested stop cannot be taken back, so the same engine refuses a later check with the
    // same error.
    auto again = engine->Check(std::chrono::seconds(10));
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().Is(ErrFetchStopped)) << again.error().Text();
}

TEST_F(EngineTest, InstallingReplacesEachFileAndKeepsThePreviousOne) {
    // The mode 04755 carries the set-user-id bit, to show below that installing drops it.
    const std::string pkg = MakeTarGz({{"tellam", ElfBytes("new program"), 04755}, {"tellam-gtk.so", ElfBytes("new module")}});
    feed_.ServeManifest(feed_.ManifestFor("2.3.2", pkg));
    auto engine = Engine();
    ASSERT_TRUE(engine->Check(std::chrono::seconds(10)));
    ASSERT_TRUE(engine->DownloadAndStage(nullptr));

    // A rename that fails half-way puts back what was replaced.
    FailReplaceForTesting("tellam-gtk.so");
    // The failed attempt must leave no trace: the old files are back, the program is not asked to
    // quit and no relaunch waits.
    Status failed = engine->Restart();
    // Reset before the assertions, because the setting belongs to the process and an early return
    // would carry it into other tests.
    FailReplaceForTesting("");
    ASSERT_FALSE(failed);
    ExpectInstalledUntouched();
    EXPECT_EQ(quits_, 0);
    // The pending relaunch is state of the process, not of the engine, so this holds only while no
    // earlier Restart in the same process has succeeded.
    EXPECT_FALSE(RelaunchPending());

    // Runs again without a new download, so a failed restart has to keep the staged package.
    ASSERT_TRUE(engine->Restart());
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(RelaunchPending());
    EXPECT_EQ(Read(programDir() / "tellam"), ElfBytes("new program"));
    EXPECT_EQ(Read(programDir() / "tellam-gtk.so"), ElfBytes("new module"));
    EXPECT_EQ(Read(programDir() / "tellam.previous"), "old program");
    struct stat st{};
    ASSERT_EQ(::stat((programDir() / "tellam").c_str(), &st), 0);
    // The mask 07000 covers the set-user-id, set-group-id and sticky bits; the next check makes
    // sure that the owner can still execute the file.
    EXPECT_EQ(st.st_mode & 07000, 0u) << "set-id bits are dropped";
    EXPECT_NE(st.st_mode & 0100, 0u);

    RemovePreviousFiles(programDir());
    EXPECT_FALSE(fs::exists(programDir() / "tellam.previous"));
    EXPECT_FALSE(fs::exists(programDir() / "tellam-gtk.so.previous"));
}

TEST_F(EngineTest, APackageChangedAfterItsDownloadIsNotInstalled) {
    feed_.ServeManifest(feed_.ManifestFor("2.3.2", testing::GoodPackage()));
    auto engine = Engine();
    ASSERT_TRUE(engine->Check(std::chrono::seconds(10)));
    ASSERT_TRUE(engine->DownloadAndStage(nullptr));
    // The replacement is itself a well-formed package of two ELF files, so only comparing the
    // digest again at restart can reject it.
    Write(stagingDir() / "update.tar.gz", MakeTarGz({{"tellam", ElfBytes("evil")}, {"tellam-gtk.so", ElfBytes("m")}}));
    Status st = engine->Restart();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrDigestMismatch));
    ExpectInstalledUntouched();
}

}  // namespace
}  // namespace tellam::infra::updater
