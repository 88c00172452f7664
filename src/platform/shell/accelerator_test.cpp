/*
 * Checks that loosely written combinations parse into one canonical text or are refused, and that
 * key bindings treat different spellings of a combination as the same entry. The second test
 * depends on the first behaviour, since its bindings are added in one spelling and looked up in
 * another.
 */
#include "platform/shell/accelerator.h"

#include <gtest/gtest.h>

#include "platform/shell/key_bindings.h"

namespace tellam::platform::shell {
namespace {

TEST(Accelerator, ParsesLenientlyIntoCanonicalText) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: refused
    };
    // The refused cases cover a number out of range, a missing key, a doubled modifier, an unknown
    // modifier, and a modifier standing where the key belongs.
    const Case cases[] = {
        {"ctrl+shift+a", "Ctrl+Shift+A"},
        {" shift + ctrl + a ", "Ctrl+Shift+A"},
        {"WIN+f1", "Super+F1"},
        {"option+cmd+k", "Alt+Super+K"},
        {"ctrl+page down", "Ctrl+Page Down"},
        {"alt+return", "Alt+Enter"},
        {"F24", "F24"},
        {"Control+1", "Ctrl+1"},
        {"F25", nullptr},
        {"F0", nullptr},
        {"Ctrl+", nullptr},
        {"Ctrl++", nullptr},
        {"Ctrl+Control+A", nullptr},
        {"Ctrl+AB", nullptr},
        {"Hyper+A", nullptr},
        {"Ctrl+Shift", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto acc = ParseAccelerator(c.in);
        if (c.out == nullptr) {
            EXPECT_FALSE(acc) << c.in;
        } else {
            ASSERT_TRUE(acc) << c.in;
            EXPECT_EQ(acc->ToString(), c.out) << c.in;
        }
    }
}

TEST(KeyBindings, MatchesBySameCombinationAndRemovesByStoredText) {
    KeyBindings b;
    ASSERT_TRUE(b.Add("ctrl+2", [](const std::string&) {}));
    EXPECT_FALSE(b.Add("not a key", [](const std::string&) {}));
    // Added as "ctrl+2" and found as "Ctrl+2", so the match is on the parsed combination and not
    // on the text given.
    EXPECT_TRUE(b.Find(*ParseAccelerator("Ctrl+2")));
    // Adding the same combination again replaces rather than duplicates.
    ASSERT_TRUE(b.Add("Ctrl+2", [](const std::string&) {}));
    ASSERT_EQ(b.GetAll().size(), 1u);
    EXPECT_EQ(b.GetAll()[0].accelerator, "Ctrl+2");
    EXPECT_TRUE(b.Remove("Ctrl+2"));
    // The second removal finds nothing and reports that with false.
    EXPECT_FALSE(b.Remove("Ctrl+2"));
    EXPECT_TRUE(b.GetAll().empty());
}

}  // namespace
}  // namespace tellam::platform::shell
