/*
 * Exercises the registry on its own, without a bus: which registrations are refused, which
 * payloads each decoder accepts, what a mismatch report contains, how a record is rewritten and
 * which names are listed for pages. Activate stands in for an application record and gives the
 * Record decoder its JSON conversions.
 */
#include "platform/shell/event_registry.h"

#include <gtest/gtest.h>

namespace tellam::platform::shell {
namespace {

struct Activate {
    std::string name;
    std::string route;
};
void from_json(const nlohmann::json& j, Activate& a) {
    // at() throws on a missing key and get_to() on a wrong type; Record turns both exceptions into
    // a refusal.
    j.at("name").get_to(a.name);
    j.at("route").get_to(a.route);
}
void to_json(nlohmann::json& j, const Activate& a) { j = {{"name", a.name}, {"route", a.route}}; }

TEST(EventRegistry, RefusesEmptyDuplicateAndShellNames) {
    EventRegistry r;
    ASSERT_TRUE(r.Register("member-saved", EventType::Boolean(), PageEmit::Yes));
    EXPECT_FALSE(r.Register("member-saved", EventType::Text()));
    EXPECT_FALSE(r.Register("", EventType::Text()));
    EXPECT_FALSE(r.Register("shell:application-started", EventType::Any()));
    // The three refused registrations must leave no entry behind.
    EXPECT_EQ(r.Entries().size(), 1u);
}

TEST(EventRegistry, ChecksPayloadsAgainstTheirKinds) {
    EventRegistry r;
    ASSERT_TRUE(r.Register("flag", EventType::Boolean()));
    ASSERT_TRUE(r.Register("id", EventType::Unsigned()));
    ASSERT_TRUE(r.Register("route", EventType::Text()));
    ASSERT_TRUE(r.Register("delta", EventType::Integer()));
    ASSERT_TRUE(r.Register("activate", EventType::Record<Activate>("ActivatePayload")));
    struct Case {
        const char* name;
        nlohmann::json data;
        bool ok;
    };
    // The accepted id 42 is built from an int and so stored as signed, which takes the converting
    // branch of Unsigned. The second activate row lacks route, and the last row shows that a name
    // without an entry passes.
    const Case cases[] = {
        {"flag", true, true},
        {"flag", 1, false},
        {"id", 42, true},
        {"id", -1, false},
        {"id", "42", false},
        {"route", "/pos", true},
        {"route", nullptr, false},
        {"delta", -5, true},
        {"delta", 1.5, false},
        {"activate", {{"name", "w1"}, {"route", "/pos"}}, true},
        {"activate", {{"name", "w1"}}, false},
        {"unregistered", {{"anything", 1}}, true},
    };
    for (const auto& c : cases) {
        // Check takes a mutable reference and may rewrite the payload, so each const row is copied
        // first.
        nlohmann::json data = c.data;
        EXPECT_EQ(r.Check(c.name, data).has_value(), c.ok) << c.name << " " << c.data.dump();
    }
}

TEST(EventRegistry, MismatchNamesEventPayloadAndRegisteredType) {
    EventRegistry r;
    ASSERT_TRUE(r.Register("member-saved", EventType::Boolean()));
    nlohmann::json data = 3;
    auto st = r.Check("member-saved", data);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().Text().find("member-saved"), std::string::npos);
    // "number" is the library's own type name for the payload 3; "boolean" is the display name of
    // the registered type.
    EXPECT_NE(st.error().Text().find("number"), std::string::npos);
    EXPECT_NE(st.error().Text().find("boolean"), std::string::npos);
}

TEST(EventRegistry, RecordPayloadIsNormalisedToItsType) {
    EventRegistry r;
    ASSERT_TRUE(r.Register("activate", EventType::Record<Activate>("ActivatePayload")));
    nlohmann::json data = {{"name", "w1"}, {"route", "/pos"}, {"extra", true}};
    ASSERT_TRUE(r.Check("activate", data));
    // The extra key disappears because the payload is decoded into Activate and encoded again from
    // its two fields.
    EXPECT_EQ(data, (nlohmann::json{{"name", "w1"}, {"route", "/pos"}}));
}

TEST(EventRegistry, PageEmittableListsOnlyFlaggedNamesInOrder) {
    EventRegistry r;
    ASSERT_TRUE(r.Register("session-changed", EventType::Object(), PageEmit::No));
    ASSERT_TRUE(r.Register("member-saved", EventType::Boolean(), PageEmit::Yes));
    ASSERT_TRUE(r.Register("store-changed", EventType::Boolean(), PageEmit::No));
    ASSERT_TRUE(r.Register("warmup-ready", EventType::Text(), PageEmit::Yes));
    // The expected order is that of registration, with the two unflagged names left out.
    EXPECT_EQ(r.PageEmittable(), (std::vector<std::string>{"member-saved", "warmup-ready"}));
}

}  // namespace
}  // namespace tellam::platform::shell
