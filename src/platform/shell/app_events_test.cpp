/*
 * Exercises the application's event path over a headless backend: an emit is checked against the
 * registered payload type, handed to listeners on event threads and pushed to pages. Events start
 * from the program, from a window or from a simulated page message, and the sender field tells
 * these apart. No test calls Run, so delivery here does not depend on the loop. Tests poll with
 * WaitFor for what must happen, and call WaitIdle before checking that something did not.
 */
#include <gtest/gtest.h>

#include "platform/shell/app.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::platform::shell {
namespace {

using testing::Recorder;
using testing::WaitFor;

// Members are destroyed in reverse order, so app goes before rec, the source of its log and panic
// callbacks.
class AppEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto registry = std::make_shared<EventRegistry>();
        ASSERT_TRUE(registry->Register("session-changed", EventType::Object(), PageEmit::No));
        ASSERT_TRUE(registry->Register("member-saved", EventType::Boolean(), PageEmit::Yes));
        ASSERT_TRUE(registry->Register("count", EventType::Integer(), PageEmit::No));
        AppOptions opts;
        opts.events = registry;
        opts.log = rec.Log();
        opts.panic = rec.Panic();
        auto b = std::make_unique<headless::HeadlessBackend>();
        // The raw pointer is taken before ownership moves into the app, and is good only while the
        // app keeps its backend.
        backend = b.get();
        app = NewApp(std::move(opts), std::move(b)).value();
    }

    Recorder rec;
    headless::HeadlessBackend* backend = nullptr;
    std::shared_ptr<App> app;
};

TEST_F(AppEventsTest, EachListenerGetsItsEventsInOrderOneAtATime) {
    std::mutex mu;
    std::vector<int> seen;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    app->On("count", [&](const Event& e) {
        // fetch_add returns the earlier value, so anything but 0 means another call of this
        // listener has not yet left.
        if (inside.fetch_add(1) != 0) overlapped = true;
        // Lengthens each call so that an overlap, if there were one, would be likely to show.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        {
            std::lock_guard lock(mu);
            seen.push_back(e.data.get<int>());
        }
        inside.fetch_sub(1);
    });
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(app->Emit("count", i));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mu);
        return seen.size() == 300;
    }));
    for (int i = 0; i < 300; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_FALSE(overlapped.load());
}

TEST_F(AppEventsTest, DifferentListenersRunAtTheSameTime) {
    // Each listener counts down once, then waits for the other. Run one after the other, the first
    // would time out after 3 seconds and met would stop at 1. Polling try_wait keeps such a
    // failure from hanging the test.
    std::latch both(2);
    std::atomic<int> met{0};
    auto listener = [&](const Event&) {
        both.count_down();
        if (WaitFor([&] { return both.try_wait(); }, std::chrono::seconds(3))) ++met;
    };
    app->On("member-saved", listener);
    app->On("member-saved", listener);
    ASSERT_TRUE(app->Emit("member-saved", true));
    EXPECT_TRUE(WaitFor([&] { return met.load() == 2; }));
}

TEST_F(AppEventsTest, WrongPayloadIsRefusedLoggedAndNotDelivered) {
    std::atomic<int> got{0};
    app->On("member-saved", [&](const Event&) { ++got; });
    auto st = app->Emit("member-saved", 7);
    ASSERT_FALSE(st);
    EXPECT_TRUE(rec.Logged("member-saved"));
    // An unregistered name travels with whatever it carries.
    app->On("member-create-reopen", [&](const Event&) { ++got; });
    EXPECT_TRUE(app->Emit("member-create-reopen", nullptr));
    EXPECT_TRUE(WaitFor([&] { return got.load() == 1; }));
    // WaitFor returns as soon as got is 1. Draining the queues lets a wrongly delivered 7 raise it
    // to 2 before the check.
    app->WaitIdle();
    EXPECT_EQ(got.load(), 1);
    for (const auto& e : backend->PagePushes()) EXPECT_NE(e.name, "member-saved");
}

TEST_F(AppEventsTest, ProgramCannotEmitTheShellsOwnEvents) {
    EXPECT_FALSE(app->Emit(std::string(kApplicationStarted), nullptr));
}

TEST_F(AppEventsTest, PagesEmitOnlyNamesRegisteredForPagesWithTheirWindowAsSender) {
    std::mutex mu;
    std::vector<Event> got;
    // Names that must be refused get listeners too, so a leaked event would show up in got.
    for (const char* name : {"member-saved", "session-changed", "made-up"}) {
        app->On(name, [&](const Event& e) {
            std::lock_guard lock(mu);
            got.push_back(e);
        });
    }
    struct Case {
        const char* name;
        nlohmann::json data;
        bool ok;
    };
    // The session-changed payload is an object, as registered, so its refusal comes from
    // PageEmit::No and not from the type.
    const Case cases[] = {
        {"member-saved", true, true},
        {"member-saved", 12, false},            // wrong type
        {"session-changed", {{"admin_id", 1}}, false},  // the program alone emits it
        {"made-up", true, false},               // not registered
        {"shell:application-started", nullptr, false},
    };
    for (const auto& c : cases) {
        auto reply = backend->SimulatePageMessage("w3", {{"type", "emit"}, {"name", c.name}, {"data", c.data}});
        EXPECT_EQ(reply.contains("ok"), c.ok) << c.name << " " << reply.dump();
    }
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mu);
        return got.size() == 1;
    }));
    EXPECT_EQ(got[0].name, "member-saved");
    EXPECT_EQ(got[0].sender, "w3");
    EXPECT_EQ(got[0].data, true);
}

TEST_F(AppEventsTest, EventsReachPagesWithTheirSender) {
    auto w = app->CreateWindow({.name = "w4"}).value();
    ASSERT_TRUE(w.Emit("member-saved", true));
    ASSERT_TRUE(app->Emit("count", 1));
    // Read without waiting: the test relies on both pushes being recorded, in emit order, by the
    // time Emit returns.
    auto pushes = backend->PagePushes();
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(ToJson(pushes[0]), (nlohmann::json{{"name", "member-saved"}, {"data", true}, {"sender", "w4"}}));
    EXPECT_EQ(pushes[1].sender, "");
}

TEST_F(AppEventsTest, AThrowingListenerIsReportedAndLaterEventsStillArrive) {
    std::atomic<int> calls{0};
    app->On("count", [&](const Event& e) {
        ++calls;
        if (e.data == 1) throw std::runtime_error("listener broke");
    });
    ASSERT_TRUE(app->Emit("count", 1));
    ASSERT_TRUE(app->Emit("count", 2));
    EXPECT_TRUE(WaitFor([&] { return calls.load() == 2; }));
    // calls goes up before the throw, so reaching 2 does not by itself show that the panic was
    // recorded.
    ASSERT_TRUE(WaitFor([&] { return rec.PanicCount() == 1; }));
    EXPECT_EQ(rec.panics[0].context, "event listener count");
    EXPECT_EQ(rec.panics[0].message, "listener broke");
}

TEST_F(AppEventsTest, OffStopsDelivery) {
    std::atomic<int> calls{0};
    auto id = app->On("count", [&](const Event&) { ++calls; });
    app->Off(id);
    ASSERT_TRUE(app->Emit("count", 1));
    app->WaitIdle();
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
}  // namespace tellam::platform::shell
