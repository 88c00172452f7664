/*
 * Guards the event table against accidental edits: the form and uniqueness of its names, the
 * positions of some entries, the exact set of events that pages may emit, and the lookup by name.
 * The expected values are written out here, so a deliberate change to the table has to be repeated
 * in them.
 */
#include "host/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace tellam::host {
namespace {

using ::testing::UnorderedElementsAreArray;

TEST(EventRegistry, NamesAreUniqueKebabCaseAndNotShellNames) {
    // Lower-case words and digits joined by single hyphens; a leading, trailing or doubled hyphen
    // does not match.
    const std::regex kebab("^[a-z0-9]+(-[a-z0-9]+)*$");
    std::set<std::string_view> seen;
    for (const EventDef& e : kEvents) {
        EXPECT_TRUE(std::regex_match(std::string(e.name), kebab)) << e.name;
        EXPECT_TRUE(seen.insert(e.name).second) << "registered twice: " << e.name;
        // Holds in both directions: an object event must name its record, and an event of another
        // kind must not name one.
        EXPECT_EQ(e.kind == PayloadKind::Object, !e.record.empty()) << e.name;
    }
    for (std::string_view name : kUnregisteredEvents) {
        // These names are sent without being registered, so finding one in the table would
        // contradict their list.
        EXPECT_EQ(FindEvent(name), nullptr) << name;
    }
}

TEST(EventRegistry, RegistrationOrder) {
    // The login session registers its event before every other one.
    EXPECT_EQ(kEvents.front().name, "session-changed");
    // Positions count from 0. An entry added or removed ahead of one of these shifts it and fails
    // the check, while a swap between two unchecked positions goes unnoticed.
    EXPECT_EQ(kEvents[5].name, "member-saved");
    EXPECT_EQ(kEvents[29].name, "checkout-shortcut-changed");
    EXPECT_EQ(kEvents[53].name, "window-activate");
    EXPECT_EQ(kEvents.back().name, "window-files-dropped");
}

TEST(EventRegistry, OnlyEventsOfThePagesMayComeFromPages) {
    std::vector<std::string_view> pageEmitted;
    for (const EventDef& e : kEvents) {
        if (e.pageEmit == PageEmit::Yes) pageEmitted.push_back(e.name);
    }
    // Compares the whole set regardless of order, so both an event newly opened to pages and one
    // closed to them fail. Similar names differ here: "times-card-changed" may come from a page,
    // "timed-service-changed" may not.
    EXPECT_THAT(pageEmitted,
                UnorderedElementsAreArray<std::string_view>({
                    "member-saved", "member-changed", "recharge-saved", "withdrawal-saved", "checkout-saved",
                    "consume-item-picker-context", "consume-item-picker-confirmed", "consume-item-picker-dismiss",
                    "member-picker-context", "member-picker-selected", "member-picker-dismiss",
                    "employee-picker-context", "employee-picker-confirmed", "employee-picker-dismiss",
                    "checkout-commission-context", "checkout-commission-confirmed", "checkout-commission-dismiss",
                    "times-card-saved", "times-card-changed", "timed-service-saved", "bill-changed", "warmup-ready",
                    "login-ready",
                }));
    // Program state a page must never be able to forge.
    for (std::string_view name : {"session-changed", "updater-state-changed", "window-activate",
                                  "recharge-member-switch", "notification-changed", "wechat-chat-opened"}) {
        // ASSERT ends the test on a missing name, before the next line would dereference null.
        ASSERT_NE(FindEvent(name), nullptr) << name;
        EXPECT_EQ(FindEvent(name)->pageEmit, PageEmit::No) << name;
    }
}

TEST(EventRegistry, FindEventGivesNameKindAndRecord) {
    struct Case {
        std::string_view name;
        PayloadKind kind;
        std::string_view record;
    };
    // The cases cover each payload kind at least once, and object events with records of different
    // names.
    for (const Case& c : {
             Case{"session-changed", PayloadKind::Object, "Session"},
             Case{"authentication-failed", PayloadKind::Time, ""},
             Case{"menu-navigate", PayloadKind::Text, ""},
             Case{"member-saved", PayloadKind::Bool, ""},
             Case{"recharge-row-cancel", PayloadKind::Uint, ""},
             Case{"member-picker-dismiss", PayloadKind::Object, "MemberPickerDismiss"},
             Case{"wechat-chat-opened", PayloadKind::Object, "Opened"},
         }) {
        const EventDef* e = FindEvent(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->kind, c.kind) << c.name;
        // Compares the text, so the empty record of a plain event equals "".
        EXPECT_EQ(e->record, c.record) << c.name;
    }
    // An unknown name gives null rather than a default entry, so callers have to check the result.
    EXPECT_EQ(FindEvent("no-such-event"), nullptr);
    EXPECT_EQ(FindEvent(""), nullptr);
}

}  // namespace
}  // namespace tellam::host
