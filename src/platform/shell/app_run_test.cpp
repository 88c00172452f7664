/*
 * Runs whole applications and checks what happens around the loop: hook order, a failed start, a
 * signal, bound calls and escaped exceptions. Tests that need services or listeners pass
 * RunningApp a setup callback, then poll with WaitFor, because the run goes on beside the test's
 * own thread. Hooks write their steps into a Trace, and the finished list is compared whole, so an
 * extra or misplaced step fails too. An empty Result means the run ended without an error.
 */
#include <csignal>

#include <gtest/gtest.h>

#include "platform/shell/app.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::platform::shell {
namespace {

using testing::Recorder;
using testing::RunningApp;
using testing::WaitFor;

// The order in which hooks ran, shared by the services of one test.
struct Trace {
    // Hooks add steps while the test thread polls the list, so both go through this lock.
    std::mutex mu;
    std::vector<std::string> steps;
    void Add(std::string s) {
        std::lock_guard lock(mu);
        steps.push_back(std::move(s));
    }
    // Returns a copy made under the lock; a reference would let a later Add change the vector
    // while the caller compares it.
    std::vector<std::string> Get() {
        std::lock_guard lock(mu);
        return steps;
    }
};

// The hooks keep a reference to `trace`, so tests declare the Trace before the RunningApp: locals
// are destroyed in reverse, and the hooks' target outlives the run. The name is copied into each
// hook.
BoundService Traced(std::string name, Trace& trace, bool fail_start = false) {
    BoundService s(name);
    s.OnStartup([name, &trace, fail_start]() -> Status {
        // Recorded before the failure is returned, so a start that fails still leaves its "start"
        // step.
        trace.Add("start " + name);
        if (fail_start) return Fail("数据库打不开");
        return Ok();
    });
    s.OnShutdown([name, &trace]() -> Status {
        trace.Add("stop " + name);
        return Ok();
    });
    return s;
}

TEST(AppRun, HooksRunInOrderAroundTheLoop) {
    Trace trace;
    AppOptions opts;
    opts.onShutdown = [&] { trace.Add("app shutdown"); };
    RunningApp run(std::move(opts), {}, [&](App& app) {
        ASSERT_TRUE(app.Bind(Traced("Admin", trace)));
        ASSERT_TRUE(app.Bind(Traced("Store", trace)));
        app.On(std::string(kApplicationStarted), [&](const Event&) { trace.Add("started"); });
    });
    ASSERT_TRUE(run.WaitStarted());
    // Waits for both starts and "started" before stopping; the exact list below needs the
    // listener's step to come ahead of "app shutdown".
    ASSERT_TRUE(WaitFor([&] { return trace.Get().size() == 3; }));
    EXPECT_FALSE(run.Stop());
    // Services start in the order they were bound and stop in reverse, so one bound later can
    // still use an earlier one while it stops.
    EXPECT_EQ(trace.Get(), (std::vector<std::string>{"start Admin", "start Store", "started", "app shutdown",
                                                     "stop Store", "stop Admin"}));
}

TEST(AppRun, AFailingStartupHookEndsTheRunNamingTheService) {
    Trace trace;
    RunningApp run({}, {}, [&](App& app) {
        ASSERT_TRUE(app.Bind(Traced("Admin", trace)));
        ASSERT_TRUE(app.Bind(Traced("Store", trace, true)));
        ASSERT_TRUE(app.Bind(Traced("Member", trace)));
        app.On(std::string(kApplicationStarted), [&](const Event&) { trace.Add("started"); });
    });
    // Waits for the end rather than the start: the failing hook ends the run before the
    // application counts as started.
    ASSERT_TRUE(WaitFor([&] { return run.Finished(); }));
    auto err = run.Result();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), "服务 Store 启动失败: 数据库打不开");
    // Only the service that had started is stopped again; nothing else ran.
    EXPECT_EQ(trace.Get(), (std::vector<std::string>{"start Admin", "start Store", "stop Admin"}));
}

TEST(AppRun, StartupAndShutdownHooksAreNotCallableFromPages) {
    Trace trace;
    RunningApp run({}, {}, [&](App& app) { ASSERT_TRUE(app.Bind(Traced("Admin", trace))); });
    ASSERT_TRUE(run.WaitStarted());
    // Hooks are stored apart from the method list that Find searches, so none of these names
    // resolves.
    for (const char* m : {"ServiceStartup", "ServiceShutdown", "OnStartup"}) {
        auto r = run.app().Call("Admin", m, nlohmann::json::array());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, "ReferenceError");
    }
}

TEST(AppRun, SigtermEndsTheRunAsQuittingWould) {
    Trace trace;
    AppOptions opts;
    opts.onShutdown = [&] { trace.Add("app shutdown"); };
    RunningApp run(std::move(opts), {}, [&](App& app) { ASSERT_TRUE(app.Bind(Traced("Admin", trace))); });
    // The signal must not be sent earlier: until the run handles SIGTERM, its default action would
    // kill the whole test process.
    ASSERT_TRUE(run.WaitStarted());
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return run.Finished(); }));
    EXPECT_FALSE(run.Result());
    EXPECT_EQ(trace.Get(), (std::vector<std::string>{"start Admin", "app shutdown", "stop Admin"}));
}

TEST(AppRun, BoundCallsRunOffTheUiThreadAndConcurrently) {
    testing::Echo echo;
    RunningApp run({}, {}, [&](App& app) { ASSERT_TRUE(app.Bind(echo.Service())); });
    ASSERT_TRUE(run.WaitStarted());
    // The async policy forces a real thread. A deferred call would begin only at get(), after the
    // second call had already returned, and the two would never overlap.
    std::future<nlohmann::json> first = std::async(std::launch::async, [&] {
        return run.backend().SimulatePageMessage("main", {{"type", "call"}, {"service", "Echo"}, {"method", "Pair"}});
    });
    auto second = run.backend().SimulatePageMessage("main", {{"type", "call"}, {"service", "Echo"}, {"method", "Pair"}});
    EXPECT_EQ(second, (nlohmann::json{{"result", true}}));
    EXPECT_EQ(first.get(), (nlohmann::json{{"result", true}}));
}

TEST(AppRun, ASecondRunIsRefused) {
    RunningApp run({}, {}, nullptr);
    ASSERT_TRUE(run.WaitStarted());
    // The first run is over by now, so the refusal below concerns an application that has
    // finished, not one still running.
    EXPECT_FALSE(run.Stop());
    EXPECT_FALSE(run.app().Run());
}

TEST(AppRun, PanicsInCallbacksGoToTheHandler) {
    Recorder rec;
    AppOptions opts;
    opts.panic = rec.Panic();
    RunningApp run(std::move(opts), {}, nullptr);
    ASSERT_TRUE(run.WaitStarted());
    // One throw happens in a worker's callback and the other in a task on the UI thread; both must
    // reach the same handler.
    run.app().RunCallback("tray click", [] { throw std::runtime_error("tray broke"); });
    run.app().Post([] { throw std::logic_error("ui broke"); });
    ASSERT_TRUE(WaitFor([&] { return rec.PanicCount() == 2; }));
    std::lock_guard lock(rec.mu);
    // The two threads may report in either order, so the contexts are compared as a set.
    std::set<std::string> contexts{rec.panics[0].context, rec.panics[1].context};
    EXPECT_EQ(contexts, (std::set<std::string>{"tray click", "ui task"}));
}

}  // namespace
}  // namespace tellam::platform::shell
