/*
 * Drives ServiceTable through a fixture that binds an Echo service and records panics, so a test
 * can check both the returned value or error and what was reported. Most calls go through the
 * fixture's Call helper, which fixes the service name and the window. Tests that need another
 * service, or no panic handler, use the table directly.
 */
#include "platform/shell/service_table.h"

#include <gtest/gtest.h>

#include "platform/shell/testdata/test_support.h"

namespace tellam::platform::shell {
namespace {

class ServiceTableTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against an empty table.
    void SetUp() override { ASSERT_TRUE(table.Bind(echo.Service())); }

    std::expected<nlohmann::json, CallError> Call(std::string_view method, nlohmann::json args) {
        return table.Call("Echo", method, args, {"main", {}}, [this](const PanicInfo& p) { panics.push_back(p); });
    }

    // Declared before the table and therefore destroyed after it.
    testing::Echo echo;
    ServiceTable table;
    std::vector<PanicInfo> panics;
};

TEST_F(ServiceTableTest, DecodesArgumentsAndEncodesTheResult) {
    EXPECT_EQ(Call("Ping", {"你好"}).value(), "pong:你好");
    EXPECT_EQ(Call("Add", {2, 3}).value(), 5);
    EXPECT_EQ(Call("Window", nlohmann::json::array()).value(), "main");
    EXPECT_TRUE(Call("Nothing", nlohmann::json::array()).value().is_null());
}

TEST_F(ServiceTableTest, ArgumentMistakesAreTypeErrorsAndTheMethodDoesNotRun) {
    struct Case {
        const char* method;
        nlohmann::json args;
        const char* messagePart;
    };
    // The braces decide the JSON shape: {{{"not", "text"}}} is an array holding one object, so it
    // passes the array and arity checks and fails in decoding, while {{"word", "x"}} is itself an
    // object and fails the array check.
    const Case cases[] = {
        {"Ping", nlohmann::json::array(), "Echo.Ping 需要 1 个参数，收到 0 个"},
        {"Add", {1, 2, 3}, "Echo.Add 需要 2 个参数，收到 3 个"},
        {"Add", {1, "two"}, "Echo.Add 的第 2 个参数无法解码"},
        {"Ping", {{{"not", "text"}}}, "Echo.Ping 的第 1 个参数无法解码"},
        {"Ping", {{"word", "x"}}, "参数必须是数组"},
    };
    for (const auto& c : cases) {
        auto r = Call(c.method, c.args);
        ASSERT_FALSE(r) << c.method;
        EXPECT_EQ(r.error().kind, "TypeError");
        EXPECT_NE(r.error().message.find(c.messagePart), std::string::npos) << r.error().message;
    }
    // Checked once after the loop, so it covers all the cases together.
    EXPECT_EQ(echo.runs.load(), 0);
}

// Request records are read by decoders of their own; a NUL in any of their
// texts or keys is still refused before the method sees it.
TEST_F(ServiceTableTest, ANulAnywhereInTheArgumentsIsRefused) {
    int runs = 0;
    BoundService raw("Raw");
    // The comma expression counts the run and then returns the argument unchanged.
    raw.Bind("Take", [&runs](const CallContext&, nlohmann::json v) { return ++runs, v; });
    ASSERT_TRUE(table.Bind(std::move(raw)));
    // The explicit length keeps the text whole: 3 bytes, the NUL and 3 more make 7, whereas a
    // plain C string would end at the NUL.
    const std::string nul("店\0名", 7);
    // A NUL in a top-level value, in a record nested inside an array, and in an object key.
    const nlohmann::json refused[] = {
        {{"name", nul}},
        {{"items", {{{"remark", "好"}}, {{"remark", nul}}}}},
        {{nul, 1}},
    };
    for (const auto& arg : refused) {
        auto r = table.Call("Raw", "Take", nlohmann::json::array({arg}), {}, nullptr);
        ASSERT_FALSE(r) << arg.dump();
        EXPECT_EQ(r.error().kind, "TypeError");
        EXPECT_EQ(r.error().message, "Raw.Take 的第 1 个参数无法解码：参数不能包含空字符");
    }
    EXPECT_EQ(runs, 0);
    // The same nested shape without a NUL goes through, which shows that the refusals above come
    // from the NUL and not from the nesting.
    auto clean = table.Call("Raw", "Take", nlohmann::json::array({{{"items", {{{"remark", "店名"}}}}}}), {}, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(runs, 1);
}

TEST_F(ServiceTableTest, MethodErrorsReachThePageAsRuntimeErrorsWithTheirJson) {
    auto r = Call("Fail", {"名称不能为空"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().ToJson(), (nlohmann::json{
                                      {"kind", "RuntimeError"},
                                      {"message", "名称不能为空"},
                                      {"cause", {{"errors", {{{"field", "name"}, {"message", "名称不能为空"}}}}}},
                                  }));
    auto plain = Call("Plain", nlohmann::json::array());
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().message, "普通错误");
    // An error without details still carries an empty object as its cause, not null.
    EXPECT_EQ(plain.error().cause, nlohmann::json::object());
}

TEST_F(ServiceTableTest, UnknownMethodsAndThrowingMethods) {
    // The service lookup fails before anything could be reported, so no panic handler is needed.
    auto missing = table.Call("Nope", "Ping", {"x"}, {}, nullptr);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, "ReferenceError");
    EXPECT_FALSE(Call("Missing", nlohmann::json::array()));

    auto thrown = Call("Throw", nlohmann::json::array());
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().kind, "RuntimeError");
    ASSERT_EQ(panics.size(), 1u);
    EXPECT_EQ(panics[0].context, "bound method Echo.Throw");
    EXPECT_EQ(panics[0].message, "boom");
}

TEST_F(ServiceTableTest, RefusesABoundServiceTwice) {
    // SetUp has already bound "Echo", so this is the second binding of that name.
    EXPECT_FALSE(table.Bind(BoundService("Echo")));
    EXPECT_FALSE(table.Bind(BoundService("")));
}

}  // namespace
}  // namespace tellam::platform::shell
