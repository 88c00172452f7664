/*
 * Pins the canonical text of key combinations with a table of inputs and expected results, then
 * checks the configuration variant, which turns a refusal into an empty text plus a logged
 * warning. The second test reads the log back through a sink kept in memory.
 */
#include "service/desktop/normalize_accelerator.h"

#include <gtest/gtest.h>

namespace tellam::service {
namespace {

// An empty `want` string expects success with no combination, which is a different result from
// nullopt.
struct Case {
    const char* text;
    std::optional<std::string> want;  // nullopt: invalid
};

TEST(NormalizeAcceleratorTest, CanonicalFormOrRefusal) {
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"ctrl+shift+a", "Ctrl+Shift+A"},
        {"shift + ctrl + a", "Ctrl+Shift+A"},
        {"  Ctrl+2  ", "Ctrl+2"},
        {"WIN+f1", "Super+F1"},
        {"option+cmd+k", "Alt+Super+K"},
        {"control+alt+shift+super+z", "Ctrl+Alt+Shift+Super+Z"},
        {"super+shift+alt+ctrl+z", "Ctrl+Alt+Shift+Super+Z"},
        {"ctrl+page down", "Ctrl+Page Down"},
        {"alt+return", "Alt+Enter"},
        {"Ctrl+ESCAPE", "Ctrl+Escape"},
        {"f5", "F5"},
        {"F24", "F24"},
        {"f05", std::nullopt},  // one key has one text
        {"shift+F12", "Shift+F12"},
        {"F25", std::nullopt},
        {"F0", std::nullopt},
        {"F", std::nullopt},
        {"A", std::nullopt},
        {"Enter", std::nullopt},
        {"Ctrl", std::nullopt},
        {"Ctrl+Shift", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl++", std::nullopt},
        {"+A", std::nullopt},
        {"Ctrl+Control+A", std::nullopt},
        {"Ctrl+AB", std::nullopt},
        {"Hyper+A", std::nullopt},
        {"Ctrl+Esc", "Ctrl+Escape"},
        {"\tctrl+x\n", "Ctrl+X"},
        {"Ctrl+page  up", std::nullopt},
        {"Ctrl+Ａ", std::nullopt},
    };
    // The text is printed in quotes so that inputs made of blanks stay visible in a failure
    // message.
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeAccelerator(c.text), c.want) << "text: \"" << c.text << "\"";
    }
}

TEST(NormalizeAcceleratorTest, ConfigValueThatIsNoCombinationCountsAsNoneWithAWarning) {
    auto sink = std::make_shared<infra::logger::MemorySink>();
    infra::logger::Logger log(sink);
    EXPECT_EQ(NormalizeAcceleratorConfig("ctrl+alt+h", log), "Ctrl+Alt+H");
    // A usable value must log nothing, so the record counted below can only come from "Q".
    EXPECT_TRUE(sink->Records().empty());
    EXPECT_EQ(NormalizeAcceleratorConfig("Q", log), "");
    auto records = sink->Records();
    // An assertion rather than an expectation, because records[0] below needs an entry to exist.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["msg"], "快捷键配置值不受支持，已按未启用处理");
    EXPECT_EQ(records[0]["value"], "Q");
}

}  // namespace
}  // namespace tellam::service
