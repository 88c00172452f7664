/*
 * Runs the program's entry point with a headless shell backend and a temporary data folder, then
 * judges the run by its exit code and the files it leaves. Failed starts are read back from
 * logs/startup-error.log, records of the logger from logs/app.log. Two tests skip Main and call
 * reportStartupFailure and logStartup directly, which lets them fix the clock or collect records
 * in memory. The last test runs two launches at once, one on its own thread, so that the second
 * meets a live first instance.
 */
#include "app/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "platform/fs/atomic_file.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/shell/testdata/test_support.h"
#include "tellam/build_info.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

namespace shell = platform::shell;

// A file that does not exist gives an empty list, since reading from the unopened stream fails at
// once. A check for no lines therefore holds both for an absent log and for an empty one.
std::vector<std::string> Lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Each test gets a new fixture, and with it new folders: nothing logged or claimed by one test is
// seen by the next.
class StartupTest : public ::testing::Test {
protected:
    // The backend is made only when Main calls the factory, so a pointer passed as made stays null
    // if the start fails earlier. The run owns the backend: once Main has returned, the pointer
    // may be compared with null but not followed.
    Options Headless(shell::headless::HeadlessBackend** made = nullptr) {
        Options o;
        o.backend = [made]() -> Result<std::unique_ptr<shell::Backend>> {
            auto b = std::make_unique<shell::headless::HeadlessBackend>();
            if (made != nullptr) *made = b.get();
            return std::unique_ptr<shell::Backend>(std::move(b));
        };
        // Launches within one test share this folder, which is how a second launch finds the
        // first.
        o.instanceDir = runtime_.path();
        o.handleSignals = false;
        return o;
    }
    std::filesystem::path Logs() const { return data_.data_dir() / "logs"; }

    // The code under test finds the data folder by itself (reportStartupFailure is given no path),
    // so the folder has to be redirected around the whole test and not passed in an option.
    testing::ScopedDataDir data_;
    testing::TempDir runtime_;
};

TEST_F(StartupTest, ABrokenConfigurationFailsTheStartWithOneLineAndNoLogFile) {
    ASSERT_TRUE(platform::fs::EnsureDir(data_.data_dir()));
    // The flow list opened by the bracket is never closed, so the YAML parser rejects the file
    // before any setting can be read.
    ASSERT_TRUE(platform::fs::WriteFileAtomic(data_.data_dir() / "config.yaml", "log: [unclosed\n  - :",
                                              platform::fs::FileMode::Private));
    shell::headless::HeadlessBackend* backend = nullptr;
    EXPECT_EQ(Main(Headless(&backend)), kExitFailed);
    EXPECT_EQ(backend, nullptr);  // the application was never made, so no dialog either
    auto lines = Lines(Logs() / "startup-error.log");
    ASSERT_EQ(lines.size(), 1u);
    // The whole line has to match: a time to the second with Z or an offset such as +08:00,
    // exactly two spaces, then the sentence with a cause that mentions the configuration.
    const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)  程序启动失败：.*config.*)");
    EXPECT_TRUE(std::regex_match(lines[0], line)) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(Logs() / "app.log"));
    // The mask drops the special bits and leaves the nine access bits, which must be read and
    // write for the owner alone.
    EXPECT_EQ(std::filesystem::status(Logs() / "startup-error.log").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));

    // A second failed start appends.
    EXPECT_EQ(Main(Headless()), kExitFailed);
    EXPECT_EQ(Lines(Logs() / "startup-error.log").size(), 2u);
}

// Nine levels of ten aliases each: a few hundred bytes that stand for a
// thousand million texts once every alias is followed.
std::string AliasesOfAliases() {
    std::string text = "laughs:\n  l0: &l0 [ha, ha, ha, ha, ha, ha, ha, ha, ha, ha]\n";
    // A level refers only to the one below it, whose anchor YAML requires to come first, so the
    // levels are written upwards. The size grows tenfold each time: l0 holds 10 texts, l1 stands
    // for 100, l2 for 1000.
    for (int level = 1; level <= 9; ++level) {
        text += fmt::format("  l{}: &l{} [", level, level);
        for (int i = 0; i < 10; ++i) text += fmt::format("{}*l{}", i == 0 ? "" : ", ", level - 1);
        text += "]\n";
    }
    return text;
}

TEST_F(StartupTest, AConfigurationOfNestedAliasesFailsTheStartAndStaysAsItWas) {
    const std::string text = AliasesOfAliases();
    ASSERT_TRUE(platform::fs::EnsureDir(data_.data_dir()));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(data_.data_dir() / "config.yaml", text, platform::fs::FileMode::Private));
    EXPECT_EQ(Main(Headless()), kExitFailed);
    auto lines = Lines(Logs() / "startup-error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("  程序启动失败："));
    // The refusal concerns the size after the aliases are followed; the file as written is small.
    EXPECT_THAT(lines[0], ::testing::HasSubstr("展开别名后超过"));
    std::ifstream in(data_.data_dir() / "config.yaml");
    // Stream buffer iterators keep spaces and line ends, so this compares the file byte for byte
    // and shows that the failed start did not rewrite it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedFailsBeforeTheApplicationExists) {
    struct Case {
        const char* config;
        const char* cause;
    } cases[] = {
        {"database:\n  use: oracle\n", "database.use 取值无效：\"oracle\""},
        // Nothing listens on port 1 of the loopback address.
        {"database:\n  use: mysql\n  mysql:\n    host: 127.0.0.1\n    port: 1\n    user: shop\n    name: shop\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // Failed starts append to startup-error.log. Without a new folder for each case, the
        // second would find two lines where one is expected.
        std::filesystem::remove_all(data_.data_dir());
        ASSERT_TRUE(platform::fs::EnsureDir(data_.data_dir()));
        ASSERT_TRUE(platform::fs::WriteFileAtomic(data_.data_dir() / "config.yaml", c.config,
                                                  platform::fs::FileMode::Private));
        shell::headless::HeadlessBackend* backend = nullptr;
        EXPECT_EQ(Main(Headless(&backend)), kExitFailed);
        EXPECT_EQ(backend, nullptr);  // no application, so no dialog
        auto lines = Lines(Logs() / "startup-error.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], ::testing::HasSubstr(std::string("程序启动失败：database.New 失败: ") + c.cause));
        // The logger was built, but a failed start writes its records to
        // standard error only.
        EXPECT_THAT(Lines(Logs() / "app.log"), ::testing::IsEmpty());
    }
}

TEST_F(StartupTest, AStartThatFailsBeforeTheLoopIsToldOnStandardErrorAndInBothLogs) {
    // The page bridge's file cannot be put in place: where a folder stands,
    // as where the data folder is read-only.
    std::filesystem::create_directories(data_.data_dir() / "bridge.json" / "in-the-way");
    Options o = Headless();
    // Replaces the factory made by Headless with one whose backend serves HTTP and is told to
    // write its information file at the blocked path. Port 0 lets the system choose a free port,
    // so the start cannot fail on a port in use.
    o.backend = [this]() -> Result<std::unique_ptr<shell::Backend>> {
        shell::headless::HeadlessOptions h;
        h.serveHttp = true;
        h.http.host = "127.0.0.1";
        h.http.port = 0;
        h.http.infoFile = data_.data_dir() / "bridge.json";
        return std::unique_ptr<shell::Backend>(std::make_unique<shell::headless::HeadlessBackend>(h));
    };
    ::testing::internal::CaptureStderr();
    const int exit = Main(std::move(o));
    // Ends the capture begun before Main, so the text holds what the whole run wrote to standard
    // error.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, kExitFailed);
    EXPECT_THAT(err, ::testing::HasSubstr("程序启动失败：写入桥接信息文件失败: 替换文件失败: 目标是一个文件夹"));
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("Is a directory"))) << "the system's words go to the log only";
    EXPECT_THAT(Lines(Logs() / "startup-error.log"),
                ::testing::ElementsAre(::testing::HasSubstr("程序启动失败：写入桥接信息文件失败")));
    bool logged = false;
    for (const auto& line : Lines(Logs() / "app.log")) {
        // Both texts must stand on the same line: one record has to carry the failure and the
        // system's reason together.
        if (line.find("程序启动失败") != std::string::npos && line.find("Is a directory") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged) << "the log keeps the system's own words";
}

TEST_F(StartupTest, AFailureOnceTheApplicationExistsIsAlsoShownInADialog) {
    auto backend = std::make_unique<shell::headless::HeadlessBackend>();
    // The pointer is taken before the backend is moved into the application, and stays usable only
    // while app lives.
    auto* fake = backend.get();
    host::AppDeps d;
    static const shell::EmbeddedFile files[] = {{"/index.html", "x"}};
    static const shell::EmbeddedBundle pages{files, 1};
    d.pages = &pages;
    d.session = infra::session::NewManager(infra::logger::NewDiscard());
    d.backend = std::move(backend);
    d.singleInstance = false;
    d.handleSignals = false;
    auto app = host::NewApp(std::move(d));
    ASSERT_TRUE(app);

    // 2026-03-01 12:00:00 in the shop's zone (+08:00).
    const base::FakeClock clock(base::Clock::TimePoint(std::chrono::sys_seconds(std::chrono::seconds(1772337600))));
    // The third argument makes the difference here: with an application to show it, the failure
    // also becomes a dialog. Main is not involved.
    reportStartupFailure(infra::logger::NewDiscard(), Error::New("数据库迁移失败: 磁盘已满"), app->get(), clock);
    auto requests = fake->DialogsFake().Requests();
    // Exactly one dialog is expected; the size is asserted first because the next line reads the
    // first request.
    ASSERT_EQ(requests.size(), 1u);
    const auto& m = std::get<shell::MessageOptions>(requests[0]);
    EXPECT_EQ(m.kind, shell::MessageKind::Info);
    EXPECT_EQ(m.title, "tellam");
    EXPECT_EQ(m.message,
              "程序启动失败：数据库迁移失败: 磁盘已满\n\n详细原因见数据目录下 logs/startup-error.log，或联系技术支持。");
    EXPECT_THAT(Lines(Logs() / "startup-error.log"),
                ::testing::ElementsAre(::testing::AllOf(::testing::StartsWith("2026-03-01T12:00:00"),
                                                        ::testing::EndsWith("  程序启动失败：数据库迁移失败: 磁盘已满"))));
}

TEST_F(StartupTest, StartRecordsWarnFirstWhenTheCrashLogIsMissing) {
    auto sink = std::make_shared<infra::logger::MemorySink>();
    auto log = std::make_shared<infra::logger::Logger>(sink);
    logStartup(log, Error::New("权限不足"));
    logStartup(log, std::nullopt);
    auto r = sink->Records();
    // Two calls give three records: the first call writes the warning and then the start record,
    // the second only the start record. Hence index 0 is the warning and indexes 1 and 2 are
    // starts.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["level"], "WARN");
    EXPECT_EQ(r[0]["error"], "权限不足");
    for (int i : {1, 2}) {
        EXPECT_EQ(r[i]["msg"], "应用启动");
        EXPECT_EQ(r[i]["version"], build::kVersion);
        EXPECT_EQ(r[i]["pid"], static_cast<int64_t>(::getpid()));
        EXPECT_TRUE(r[i].contains("crashLog"));
    }
}

TEST_F(StartupTest, ANormalRunLogsItsStartAndItsEndAndRunsTheStopSteps) {
    Options o = Headless();
    // Quits as soon as the program reports that it has started; otherwise Main would stay in its
    // loop and the test would not end.
    o.onStarted = [](host::DesktopApp& app) { app.Shell().Quit(); };
    EXPECT_EQ(Main(std::move(o)), kExitOk);
    std::vector<std::string> messages;
    for (const auto& line : Lines(Logs() / "app.log")) {
        // A line of app.log must be a JSON object with a text under msg; anything else throws and
        // fails the test.
        messages.push_back(nlohmann::json::parse(line)["msg"].get<std::string>());
    }
    // The three messages may come in any order among others; only the place of the last one is
    // checked, on the next line.
    EXPECT_THAT(messages, ::testing::IsSupersetOf({"应用启动", "应用正在退出（正常关闭流程）", "应用退出"}));
    EXPECT_EQ(messages.back(), "应用退出");
    EXPECT_FALSE(std::filesystem::exists(Logs() / "startup-error.log"));
}

TEST_F(StartupTest, ASecondLaunchHandsOverAndEndsWithSuccess) {
    // A weak pointer is handed over so that the test does not keep the application alive after the
    // first run has ended.
    std::promise<std::weak_ptr<host::DesktopApp>> running;
    std::thread first([&] {
        Options o = Headless();
        o.onStarted = [&](host::DesktopApp& app) { running.set_value(app.weak_from_this()); };
        EXPECT_EQ(Main(std::move(o)), kExitOk);
    });
    // Waits until the first launch is running. Started earlier, the second launch could claim the
    // instance itself and would then not return.
    auto app = running.get_future().get();
    Options second = Headless();
    second.args = {"--from-second"};
    EXPECT_EQ(Main(std::move(second)), kExitOk);
    // The first instance writes this record on its own thread, possibly after the second Main has
    // returned, so the log is polled.
    EXPECT_TRUE(shell::testing::WaitFor([&] {
        for (const auto& line : Lines(Logs() / "app.log")) {
            if (line.find("检测到第二个实例启动，已唤起现有窗口") != std::string::npos) return true;
        }
        return false;
    }));
    // The first instance still runs until it is told to quit.
    if (auto a = app.lock()) a->Shell().Quit();
    // The thread uses locals of this test by reference and must end before they go; destroying a
    // thread not yet joined would also terminate the process.
    first.join();
}

}  // namespace
}  // namespace tellam::app
