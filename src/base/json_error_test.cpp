/*
 * Makes the JSON library throw four kinds of exception and checks both texts of the converted
 * error: the operator's wording and the library's own message in the log.
 */
#include "base/json_error.h"

#include <gtest/gtest.h>

namespace tellam {
namespace {

// The error JSON raises for `fn`.
template <class F>
Error Raised(F fn) {
    try {
        fn();
    } catch (const nlohmann::json::exception& e) {
        return JsonError(e);
    }
    // Matches none of the expected texts, so a case that raises nothing fails in the loop below.
    return Error::New("(nothing raised)");
}

TEST(JsonError, EachKindIsWordedForTheOperatorAndTheLibrarysWordsAreLogged) {
    struct Case {
        const char* what;
        Error error;
        const char* text;
        const char* logged;
    };
    const nlohmann::json number = 7;
    // The type and iterator errors share the fallback wording; only the logged text tells them
    // apart.
    const Case cases[] = {
        {"type", Raised([&] { (void)number.get<std::string>(); }), "参数格式不正确", "type must be string, but is number"},
        {"parse", Raised([] { [[maybe_unused]] auto j = nlohmann::json::parse("{oops"); }), "内容不是有效的 JSON", "parse_error"},
        {"range", Raised([] { (void)nlohmann::json::array().at(3); }), "数值超出范围", "out_of_range"},
        {"other", Raised([] { (void)nlohmann::json::object().erase(nlohmann::json::object().end()); }), "参数格式不正确",
         "invalid_iterator"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.Text(), c.text) << c.what;
        EXPECT_NE(c.error.LogText().find(c.logged), std::string::npos) << c.what << ": " << c.error.LogText();
    }
}

}  // namespace
}  // namespace tellam
