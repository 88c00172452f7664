/*
 * Checks the crash log from the outside, by reading back the lines of crash.log and the records of
 * the log. The fixture gives each test its own data folder and resets the process-wide CrashFile
 * around it, because an installed file or a used-up quota would otherwise carry over. Guard and Go
 * are tested with tasks that throw, with a sink that can be waited on for work on another thread.
 * Starts and fatal errors run in forked children, whose output the parent inspects after they have
 * ended.
 */
#include "infra/crashlog/crashlog.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/assert.h"
#include "infra/crashlog/crash_file.h"
#include "infra/logger/logger_config.h"
#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"
#include "tellam/build_info.h"
#include "testing/temp_dir.h"

namespace tellam::infra::crashlog {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char kPanicMsg[] = "panic 已拦截，应用继续运行";

// A missing file gives an empty list, and the newline at the end of the last line adds no empty
// entry, so a file with just the header has size 1.
std::vector<std::string> FileLines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Counts by prefix, so stack lines between the records do not matter.
int CountStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.starts_with(prefix); }));
}

// A memory sink that lets a test wait for records written by another thread.
class WaitingSink : public logger::MemorySink {
public:
    void Write(logger::Level level, std::string_view line) override {
        // The record is stored before the count goes up, so a test that returns from WaitFor can
        // read it at once.
        MemorySink::Write(level, line);
        std::lock_guard lock(mu_);
        ++count_;
        cv_.notify_all();
    }
    bool WaitFor(size_t n) {
        std::unique_lock lock(mu_);
        // The predicate is checked before sleeping, so a record that came in before the call is
        // not missed. After ten seconds without enough records the result is false, which fails
        // the test instead of hanging it.
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= n; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    size_t count_ = 0;
};

class CrashLogTest : public ::testing::Test {
protected:
    void SetUp() override { CrashFile::Default().ResetForTesting(); }
    // Runs before data_ is destroyed, so the crash file is closed while its folder is still
    // managed by the fixture.
    void TearDown() override { CrashFile::Default().ResetForTesting(); }

    fs::path CrashPath() const { return data_.data_dir() / "logs" / "crash.log"; }

    testing::ScopedDataDir data_;
};

TEST_F(CrashLogTest, InstallWritesTheStartHeaderToAPrivateFile) {
    EXPECT_TRUE(Path().empty());
    ASSERT_TRUE(Install());
    EXPECT_EQ(Path(), CrashPath());
    struct stat st{};
    ASSERT_EQ(::stat(CrashPath().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so the file
    // must be readable and writable by its owner and nothing more.
    EXPECT_EQ(st.st_mode & 07777, 0600);
    auto lines = FileLines(CrashPath());
    ASSERT_EQ(lines.size(), 1u);
    // The pattern goes through fmt first, so a regex count such as {4} is written with doubled
    // braces; the single ones take the pid and the version.
    EXPECT_THAT(lines[0], ContainsRegex(fmt::format(
                              R"(^=== 应用启动 [0-9]{{4}}-[0-9]{{2}}-[0-9]{{2}}T[0-9]{{2}}:[0-9]{{2}}:[0-9]{{2}}\+08:00 pid={} version={} ===$)",
                              ::getpid(), build::kVersion)));
}

TEST_F(CrashLogTest, TwoStartsWriteTwoHeaderLines) {
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves with _exit so that it runs neither the fixture's teardown nor the rest
        // of the tests. Its exit code carries the result of Install, since an assertion failing in
        // the child would not reach the parent.
        if (pid == 0) _exit(Install() ? 0 : 1);
        int status = 0;
        // Waiting before the next fork fixes the order of the two headers, so lines[i] belongs to
        // pids[i]. Two lines at the end also show that the second start appended and did not
        // truncate.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pids.push_back(pid);
    }
    auto lines = FileLines(CrashPath());
    ASSERT_EQ(lines.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_THAT(lines[i], HasSubstr(fmt::format(" pid={} version={} ===", pids[i], build::kVersion)));
    }
}

TEST_F(CrashLogTest, InstallFailsWhenTheLogsFolderCannotBeCreated) {
    // A plain file where the data folder should be.
    std::ofstream(data_.data_dir()) << "in the way";
    auto st = Install();
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().Text(), StartsWith("创建崩溃日志目录失败: "));
    // Text beyond the prefix shows that the underlying cause was kept when the error was wrapped.
    EXPECT_GT(st.error().Text().size(), std::string("创建崩溃日志目录失败: ").size());
    EXPECT_TRUE(Path().empty());
    // The program goes on: reports still reach the log.
    auto sink = std::make_shared<logger::MemorySink>();
    Report(std::make_shared<logger::Logger>(sink), "t", Error::New("e"), "s");
    EXPECT_EQ(sink->Records().size(), 1u);
}

TEST_F(CrashLogTest, InstallFailsWithoutADataFolder) {
    testing::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    testing::ScopedEnv home("HOME", "relative");
    // Confirms the precondition: with XDG_CONFIG_HOME unset and a relative HOME, no log file path
    // can be resolved. Install must then refuse and not fall back to the working directory.
    ASSERT_TRUE(sysinfo::LogFile().empty());
    auto st = Install();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "无法解析日志目录，崩溃日志不可用");
    EXPECT_TRUE(Path().empty());
}

TEST_F(CrashLogTest, FiftyRecordsThenOneClosingLineWhileTheLogGetsEveryPanic) {
    ASSERT_TRUE(Install());
    auto log = logger::NewWithConfig(logger::Config{}, sysinfo::LogFile());
    // 52 reports reach all three branches of WritePanic: 50 records, the closing line for the 51st
    // and silence for the 52nd.
    for (int i = 1; i <= 52; ++i) {
        Report(log, fmt::format("task-{}", i), Error::New(fmt::format("失败 {}", i)), fmt::format("frame-{}", i));
    }

    auto lines = FileLines(CrashPath());
    // Header, 50 records of two lines each, the closing line.
    ASSERT_EQ(lines.size(), 1u + 50 * 2 + 1);
    EXPECT_THAT(lines[0], StartsWith("=== 应用启动 "));
    EXPECT_EQ(CountStartingWith(lines, "=== RECOVERED PANIC "), 50);
    EXPECT_THAT(lines[1], ContainsRegex(fmt::format(
                              R"(^=== RECOVERED PANIC \S+\+08:00 task=task-1 pid={} error=失败 1 ===$)", ::getpid())));
    EXPECT_EQ(lines[2], "frame-1");
    EXPECT_THAT(lines[99], HasSubstr("task=task-50 "));
    EXPECT_EQ(lines[100], "frame-50");
    EXPECT_EQ(lines[101], "=== 本进程已拦截 50 次 panic，后续不再写入本文件（每次仍记录于 app.log）===");

    auto app = FileLines(sysinfo::LogFile());
    // The limit holds for the crash file alone: the log has all 52 records, with task-i at index
    // i-1.
    ASSERT_EQ(app.size(), 52u);
    for (int i = 1; i <= 52; ++i) {
        auto rec = nlohmann::json::parse(app[i - 1]);
        EXPECT_EQ(rec["level"], "ERROR");
        EXPECT_EQ(rec["msg"], kPanicMsg);
        EXPECT_EQ(rec["task"], fmt::format("task-{}", i));
        EXPECT_EQ(rec["error"], fmt::format("失败 {}", i));
        EXPECT_EQ(rec["stack"], fmt::format("frame-{}", i));
    }
}

TEST_F(CrashLogTest, ReportWithoutInstallOnlyLogs) {
    auto sink = std::make_shared<logger::MemorySink>();
    Report(std::make_shared<logger::Logger>(sink), "t", Error::New("e"), "s");
    Report(nullptr, "t", Error::New("e"), "s");  // no logger: nothing at all, and no crash
    ASSERT_EQ(sink->Records().size(), 1u);
    EXPECT_EQ(sink->Records()[0]["msg"], kPanicMsg);
    // Reporting must not create the file; that is left to Install.
    EXPECT_FALSE(fs::exists(CrashPath()));
}

TEST_F(CrashLogTest, GuardTurnsWhateverIsThrownIntoAnError) {
    ASSERT_TRUE(Install());
    struct Case {
        const char* name;
        std::function<void()> fn;
        std::string error;
    };
    // An error with a cause, to show that a thrown Error arrives with its whole chain of text and
    // is not wrapped again.
    const Error sentinel = Error::Wrap("外层", Error::New("内层"));
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("坏了"); }, "坏了"},
        {"error value", [&] { throw sentinel; }, "外层: 内层"},
        {"text", [] { throw std::string("只是一段文字"); }, "只是一段文字"},
        {"C text", [] { throw "C 文字"; }, "C 文字"},
        {"other value", [] { throw 42; }, "未知类型的异常（int）"},
    };
    auto sink = std::make_shared<logger::MemorySink>();
    auto log = std::make_shared<logger::Logger>(sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guard(log, c.name, c.fn);  // returns: the exception does not escape
        // Guard reports on the calling thread, so the newest record is already the one for this
        // case.
        auto rec = sink->Records().back();
        EXPECT_EQ(rec["task"], c.name);
        EXPECT_EQ(rec["error"], c.error);
        EXPECT_FALSE(rec["stack"].get<std::string>().empty());
    }
    auto lines = FileLines(CrashPath());
    EXPECT_EQ(CountStartingWith(lines, "=== RECOVERED PANIC "), 5);
    for (const auto& c : cases) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // Matches the end of the record line, which leaves out the timestamp in front of it.
            return l.ends_with(fmt::format("task={} pid={} error={} ===", c.name, ::getpid(), c.error));
        })) << c.name;
    }

    // A task that ends normally reports nothing.
    const size_t before = sink->Records().size();
    int ran = 0;
    Guard(log, "quiet", [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(sink->Records().size(), before);
}

TEST_F(CrashLogTest, GoRunsTheTaskBesideTheCallerAndRecordsItsPanic) {
    ASSERT_TRUE(Install());
    auto sink = std::make_shared<WaitingSink>();
    auto log = std::make_shared<logger::Logger>(sink);

    // Shared with the task so that the promise outlives this test body if the wait below times out
    // while the detached thread is still running.
    auto ran = std::make_shared<std::promise<std::thread::id>>();
    auto ran_future = ran->get_future();
    auto owned = std::make_unique<int>(7);  // a move-only task is fine
    Go(log, "quiet", [ran, owned = std::move(owned)] { ran->set_value(std::this_thread::get_id()); });
    ASSERT_EQ(ran_future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A different thread id proves that the task did not run inside the call to Go.
    EXPECT_NE(ran_future.get(), std::this_thread::get_id());

    Go(log, "auto-backup", [] { throw std::runtime_error("磁盘已满"); });
    // The quiet task reports nothing, so the first record is this task's. Report writes the crash
    // file before it logs, so once the record is here the file is complete and can be read without
    // another wait.
    ASSERT_TRUE(sink->WaitFor(1));
    auto rec = sink->Records().at(0);
    EXPECT_EQ(rec["msg"], kPanicMsg);
    EXPECT_EQ(rec["task"], "auto-backup");
    EXPECT_EQ(rec["error"], "磁盘已满");
    const std::string stack = rec["stack"];
    auto lines = FileLines(CrashPath());
    // Header, record line, then the stack.
    ASSERT_EQ(lines.size(), 3u + std::count(stack.begin(), stack.end(), '\n'));
    EXPECT_THAT(lines[1], HasSubstr("task=auto-backup pid="));
    EXPECT_THAT(lines[1], HasSubstr("error=磁盘已满 ==="));
}

// The fatal-error report runs in a child process that dies of it.
class CrashLogDeathTest : public CrashLogTest {};

void Throw() { throw std::runtime_error("逃出的异常"); }
// Reached through a pointer so that the compiler cannot see the throw.
void (*volatile g_throw)() = Throw;
// An exception leaving a noexcept function calls std::terminate, with the exception still current,
// so the report can print its text.
void ThrowThroughNoexcept() noexcept { g_throw(); }

// Stays false; being volatile, it makes the compiler treat the end of the recursion as possible
// and keep the code after the call.
volatile bool g_bottom = false;
// Recurses until the stack runs out; the store after the call keeps the
// compiler from turning the recursion into a loop.
int Deeper(int n) {
    // Each level uses at least these 512 bytes, so a stack of 8 MiB is used up within 16384 calls.
    volatile char frame[512];
    frame[0] = static_cast<char>(n);
    if (g_bottom) return frame[0];
    int below = Deeper(n + 1);
    frame[1] = static_cast<char>(below);
    return frame[1];
}

// A stack overflow on a thread the program started, while the main thread waits.
void OverflowOnATask() {
    Go(nullptr, "overflow", [] { Deeper(0); });
    // pause returns after a handled signal, so the loop keeps the main thread from ending the
    // process before the task overflows.
    for (;;) ::pause();
}

TEST_F(CrashLogDeathTest, FatalErrorsReachTheCrashLogAndStandardError) {
    // The fast style forks without starting the program again, so the child uses this fixture's
    // data folder and the parent can read the file it leaves behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The header text is checked twice: as a pattern in the child's standard error and as the
    // start of the report line in the crash file.
    struct Case {
        const char* name;
        void (*crash)();
        int signal;
        std::string header;
    };
    // The assertion case fails because g_throw holds Throw and is not null. The two overflow cases
    // differ in the thread: the first uses the signal stack set up by Install, the second the one
    // set up by Go.
    const Case cases[] = {
        {"segfault", [] { ::raise(SIGSEGV); }, SIGSEGV, "=== FATAL SIGSEGV pid="},
        {"bus error", [] { ::raise(SIGBUS); }, SIGBUS, "=== FATAL SIGBUS pid="},
        {"abort", [] { std::abort(); }, SIGABRT, "=== FATAL SIGABRT pid="},
        {"floating point", [] { ::raise(SIGFPE); }, SIGFPE, "=== FATAL SIGFPE pid="},
        {"illegal instruction", [] { __builtin_trap(); }, SIGILL, "=== FATAL SIGILL pid="},
        {"breakpoint trap", [] { __asm__ volatile("int3"); }, SIGTRAP, "=== FATAL SIGTRAP pid="},
        {"bad system call", [] { ::raise(SIGSYS); }, SIGSYS, "=== FATAL SIGSYS pid="},
        {"terminate", [] { ThrowThroughNoexcept(); }, SIGABRT, "=== FATAL std::terminate pid="},
        {"assertion", [] { TL_ASSERT(g_throw == nullptr); }, SIGABRT, "=== FATAL assertion pid="},
        {"stack overflow", [] { Deeper(0); }, SIGSEGV, "=== FATAL SIGSEGV pid="},
        {"stack overflow on a task", OverflowOnATask, SIGSEGV, "=== FATAL SIGSEGV pid="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is opened for appending, so without this the lines of the previous case would
        // come first and the fixed indexes below would read those.
        fs::remove(CrashPath());
        // Install runs in the child, so the parent's CrashFile stays uninstalled. Exit code 3
        // marks a failed installation, which the signal check rejects. Death by the expected
        // signal shows that reporting did not swallow it.
        EXPECT_EXIT(
            {
                if (!Install()) _exit(3);
                c.crash();
            },
            ::testing::KilledBySignal(c.signal), c.header);

        auto lines = FileLines(CrashPath());
        ASSERT_GE(lines.size(), 3u) << "header, report line and at least one frame";
        EXPECT_THAT(lines[0], StartsWith("=== 应用启动 "));
        EXPECT_THAT(lines[1], StartsWith(c.header));
        EXPECT_THAT(lines[1], ContainsRegex(R"(pid=[0-9]+ ===$)"));
        // The report is written once: terminate's abort is not reported again.
        EXPECT_EQ(CountStartingWith(lines, "=== FATAL "), 1);
        if (std::string_view(c.name) == "terminate") {
            // The exception's text comes between the report header and the backtrace, hence index
            // 2.
            EXPECT_EQ(lines[2], "uncaught exception: 逃出的异常");
        }
        if (std::string_view(c.name) == "assertion") {
            EXPECT_THAT(lines[2], StartsWith("assertion failed: g_throw == nullptr at "));
        }
    }
}

}  // namespace
}  // namespace tellam::infra::crashlog
