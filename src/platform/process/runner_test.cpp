/*
 * Runs small shell scripts through the real runner and checks exit codes, captured output and time
 * limits, then checks the path search against temporary folders. The timing tests compare the
 * measured duration with a bound well apart from the script's own sleeps, so they show which side
 * ended the wait.
 */
#include "platform/process/runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/process/find_on_path.h"
#include "testing/temp_dir.h"

namespace tellam::platform::process {
namespace {

using namespace std::chrono_literals;

// The 60 s default keeps a hanging script from blocking the test run for good.
RunOutcome Sh(const std::string& script, const base::Context& ctx = base::Context::Background().WithTimeout(60s),
              const RunLimits& limits = {}) {
    return Run(ctx, "/bin/sh", {"-c", script}, limits);
}

TEST(ProcessRunner, KeepsTheStreamsApartAndTheExitCode) {
    auto o = Sh("echo out; echo err >&2; exit 3");
    EXPECT_FALSE(o.Failure);
    EXPECT_EQ(o.Result.ExitCode, 3);
    EXPECT_EQ(o.Result.Stdout, "out\n");
    EXPECT_EQ(o.Result.Stderr, "err\n");
    EXPECT_GT(o.Result.Duration, 0ns);
    EXPECT_EQ(Sh("true").Result.ExitCode, 0);
}

TEST(ProcessRunner, AProgramThatCannotStartFailsWithMinusOne) {
    auto o = process::Run(base::Context::Background(), "/nonexistent/program", {});
    EXPECT_EQ(o.Result.ExitCode, -1);
    ASSERT_TRUE(o.Failure);
}

TEST(ProcessRunner, KeepsTheFirstMegabyteAndReadsTheRest) {
    // Five megabytes are written against a cap of one; if the surplus were left in the pipe,
    // `head` would block and "done" would never appear.
    auto o = Sh("head -c 5242880 /dev/zero; echo done >&2");
    EXPECT_EQ(o.Result.ExitCode, 0);
    EXPECT_EQ(o.Result.Stdout.size(), 1u << 20);
    EXPECT_EQ(o.Result.Stderr, "done\n");
}

TEST(ProcessRunner, TheEndOfTheContextEndsTheGroupEvenWhenItIgnoresSigterm) {
    RunLimits limits;
    limits.killGrace = 300ms;
    const auto ctx = base::Context::Background().WithTimeout(200ms);
    // An ignored signal stays ignored in the children, so `sleep` survives SIGTERM too. The
    // context ends at 200 ms and SIGKILL follows about 300 ms later, far below the 30 s sleep.
    auto o = Sh("trap '' TERM; sleep 30 & wait", ctx, limits);
    EXPECT_EQ(o.Result.ExitCode, -1);
    EXPECT_TRUE(o.Failure);
    EXPECT_LT(o.Result.Duration, 20s);
}

TEST(ProcessRunner, GivesUpOnStreamsAHelperKeepsOpen) {
    RunLimits limits;
    limits.pipeGrace = 200ms;
    // The shell exits at once, but its background part holds standard output for 3 s; with a grace
    // of 200 ms "late" is never collected.
    auto o = Sh("(sleep 3; echo late) & echo early", base::Context::Background().WithTimeout(60s), limits);
    EXPECT_EQ(o.Result.ExitCode, 0);
    EXPECT_EQ(o.Result.Stdout, "early\n");
    EXPECT_LT(o.Result.Duration, 3s);
}

TEST(FindOnPath, TakesTheFirstExecutableInAnAbsoluteFolder) {
    testing::TempDir dir;
    const auto a = dir.path() / "a";
    const auto b = dir.path() / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    std::ofstream(a / "tool") << "not executable";
    std::ofstream(b / "tool") << "#!/bin/sh\n";
    std::filesystem::permissions(b / "tool", std::filesystem::perms::owner_all);
    // The search passes a file without execute permission, an empty element and a relative one
    // before it reaches `b`.
    EXPECT_EQ(FindOnPath("tool", a.string() + "::relative:" + b.string()), b / "tool");
    EXPECT_FALSE(FindOnPath("tool", a.string()));
    EXPECT_FALSE(FindOnPath("b/tool", dir.path().string()));
}

}  // namespace
}  // namespace tellam::platform::process
