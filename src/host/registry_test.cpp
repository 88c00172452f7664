/*
 * Checks the event table as the shell's registry holds it: registration keeps the table's order
 * and page flags, and payloads are accepted or refused by their kind. Each test fills a registry
 * of its own through NewEventRegistry. Check takes the payload by reference and may rewrite it,
 * which is how a session reaches listeners in decoded form.
 */
#include "host/registry.h"

#include <gtest/gtest.h>

#include "platform/shell/event_registry.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using nlohmann::json;

TEST(EventRegistryWiring, EveryEventIsRegisteredInTableOrderWithItsPageFlag) {
    auto registry = NewEventRegistry();
    ASSERT_TRUE(registry);
    auto entries = (*registry)->Entries();
    // Fatal, because the loop below indexes entries up to the table's size.
    ASSERT_EQ(entries.size(), kEvents.size());
    for (size_t i = 0; i < kEvents.size(); ++i) {
        EXPECT_EQ(entries[i].name, kEvents[i].name);
        EXPECT_EQ(entries[i].page == shell::PageEmit::Yes, kEvents[i].pageEmit == PageEmit::Yes) << kEvents[i].name;
    }
    // A second registration of the same names is refused.
    EXPECT_FALSE(RegisterEvents(**registry));
}

TEST(EventRegistryWiring, PayloadsAreCheckedByKind) {
    auto registry = *NewEventRegistry();
    // A member id passes as 42 but neither as -1 nor as the text "42". A session must also decode,
    // so an object with a text admin_id is refused, while the updater's state only has to be an
    // object.
    struct Case {
        const char* event;
        json payload;
        bool accepted;
    } cases[] = {
        {"store-changed", true, true},
        {"store-changed", 1, false},
        {"recharge-member-switch", 42, true},
        {"recharge-member-switch", -1, false},
        {"recharge-member-switch", "42", false},
        {"menu-navigate", "/pos", true},
        {"menu-navigate", json::object(), false},
        {"authentication-failed", "2024-05-01T10:20:30.5+08:00", true},
        {"authentication-failed", "yesterday", false},
        {"authentication-failed", 17, false},
        {"session-changed", {{"admin_id", 1}, {"username", "admin"}, {"login_at", "2024-05-01T10:20:30+08:00"}}, true},
        {"session-changed", {{"admin_id", "one"}}, false},
        {"session-changed", true, false},
        {"window-activate", {{"name", "w2"}, {"route", "/member/3"}}, true},
        {"window-activate", {{"name", 2}}, false},
        {"member-picker-selected", {{"requestId", "r1"}, {"memberId", 5}}, true},
        {"member-picker-selected", {{"memberId", -5}}, false},
        {"updater-state-changed", {{"status", "idle"}}, true},
        {"updater-state-changed", "idle", false},
        {"warmup-ready", "w1", true},
        {"warmup-ready", nullptr, false},
    };
    for (const auto& c : cases) {
        // Check may change what it is given, so it gets a copy and the failure message prints the
        // payload as listed.
        json data = c.payload;
        EXPECT_EQ(registry->Check(c.event, data).has_value(), c.accepted) << c.event << " " << c.payload.dump();
    }
}

TEST(EventRegistryWiring, ASessionPayloadReachesListenersInItsOwnForm) {
    auto registry = *NewEventRegistry();
    // The payload lacks username and has a key the session does not know. Decoding and writing it
    // back fills in the first as empty text and drops the second.
    json data = {{"admin_id", 3}, {"role", "manager"}, {"extra", 1}};
    ASSERT_TRUE(registry->Check("session-changed", data));
    EXPECT_EQ(data["admin_id"], 3);
    EXPECT_EQ(data["username"], "");
    EXPECT_FALSE(data.contains("extra"));
}

}  // namespace
}  // namespace tellam::host
