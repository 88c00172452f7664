/*
 * Drives bound methods through their JSON handlers and checks which arguments are accepted, which
 * are refused and with what text. Typed builds a service whose methods count their runs and echo
 * their input, and a single table of cases is run against it. The count shows that a refused call
 * never reached the method, which an error alone would not prove.
 */
#include "platform/shell/bound_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tellam::platform::shell {
namespace {

// One method per parameter type; each echoes what it was given, so a case
// sees exactly the value the method would have worked with.
BoundService Typed(int& runs) {
    // `runs` is captured by reference and has to outlive the service.
    BoundService s("Typed");
    // The comma expression counts the run and then yields `v`, so the lambda's return type is that
    // of `v`.
    s.Bind("Id", [&runs](const CallContext&, uint64_t v) { return ++runs, v; });
    s.Bind("Small", [&runs](const CallContext&, int32_t v) { return ++runs, v; });
    s.Bind("Byte", [&runs](const CallContext&, uint8_t v) { return ++runs, static_cast<int>(v); });
    s.Bind("Flag", [&runs](const CallContext&, bool v) { return ++runs, v; });
    s.Bind("Text", [&runs](const CallContext&, std::string v) { return ++runs, v; });
    s.Bind("Ratio", [&runs](const CallContext&, double v) { return ++runs, v; });
    s.Bind("Maybe", [&runs](const CallContext&, std::optional<uint64_t> v) {
        ++runs;
        return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    });
    s.Bind("Ids", [&runs](const CallContext&, std::vector<uint32_t> v) { return ++runs, v; });
    s.Bind("Pair", [&runs](const CallContext&, std::string name, uint64_t id) {
        ++runs;
        return name + ":" + std::to_string(id);
    });
    return s;
}

TEST(BoundServiceBind, DecodesArgumentsStrictly) {
    // `args` is the whole argument array, so a list argument needs a second pair of braces: {{1,
    // 2}} is one argument holding two items.
    struct Case {
        const char* method;
        nlohmann::json args;
        nlohmann::json result;  // null when refused
        // Empty means the call must succeed. The result cannot decide this, since "Maybe" accepts
        // null and also answers null.
        const char* refusal = "";
    };
    // Limits are tried from both sides: 2147483648 is one past int32_t, and 1 << 63 fits uint64_t
    // but is one past INT64_MAX. 2.0 is refused because JSON holds it as a floating-point number,
    // whatever its value. The text with a NUL gives its length, 3 + 3 + 1 + 3 = 10 bytes, because
    // a plain literal would end at the NUL.
    const Case cases[] = {
        {"Id", {42}, 42},
        // Ids are the engines' signed 64-bit keys: one beyond them names no record.
        {"Id", {INT64_MAX}, INT64_MAX},
        {"Id", {uint64_t{1} << 63}, nullptr, "Typed.Id 的第 1 个参数无法解码：超出取值范围"},
        {"Id", {UINT64_MAX}, nullptr, "超出取值范围"},
        {"Id", {-3}, nullptr, "Typed.Id 的第 1 个参数无法解码：超出取值范围"},
        {"Id", {1.5}, nullptr, "Typed.Id 的第 1 个参数无法解码：必须是整数"},
        {"Id", {2.0}, nullptr, "必须是整数"},
        {"Id", {"7"}, nullptr, "必须是整数"},
        {"Id", {true}, nullptr, "必须是整数"},
        {"Id", {nullptr}, nullptr, "必须是整数"},
        {"Small", {-2147483648LL}, -2147483648LL},
        {"Small", {2147483648LL}, nullptr, "超出取值范围"},
        {"Small", {-2147483649LL}, nullptr, "超出取值范围"},
        {"Byte", {255}, 255},
        {"Byte", {256}, nullptr, "超出取值范围"},
        {"Flag", {false}, false},
        {"Flag", {1}, nullptr, "必须是布尔值"},
        {"Flag", {"true"}, nullptr, "必须是布尔值"},
        {"Text", {"会员"}, "会员"},
        {"Text", {12}, nullptr, "必须是文本"},
        {"Text", {std::string("会员\0卡", 10)}, nullptr, "Typed.Text 的第 1 个参数无法解码：参数不能包含空字符"},
        {"Text", {std::string(1, '\0')}, nullptr, "参数不能包含空字符"},
        {"Text", {nlohmann::json::object()}, nullptr, "必须是文本"},
        {"Ratio", {0.25}, 0.25},
        {"Ratio", {3}, 3.0},
        {"Ratio", {"0.5"}, nullptr, "必须是数字"},
        {"Maybe", {nullptr}, nullptr},
        {"Maybe", {9}, 9},
        {"Maybe", {-1}, nullptr, "超出取值范围"},
        {"Ids", {{1, 2}}, {1, 2}},
        {"Ids", {{1, -2}}, nullptr, "Typed.Ids 的第 1 个参数无法解码：第 2 项超出取值范围"},
        {"Ids", {7}, nullptr, "必须是列表"},
        {"Pair", {"a", 5}, "a:5"},
        {"Pair", {"a", 5.5}, nullptr, "Typed.Pair 的第 2 个参数无法解码：必须是整数"},
    };
    for (const auto& c : cases) {
        int runs = 0;
        // A fresh counter and service for each case, so the expected count is simply 1 or 0.
        BoundService s = Typed(runs);
        const Method* m = s.Find(c.method);
        ASSERT_NE(m, nullptr) << c.method;
        // Calling the handler directly skips the argument count check, so each row must supply as
        // many arguments as its method takes. It also means the NUL refusals here come from
        // DecodeArg itself.
        auto got = m->handler(CallContext{}, c.args);
        const std::string label = std::string(c.method) + " " + c.args.dump();
        if (*c.refusal == '\0') {
            ASSERT_TRUE(got) << label << ": " << got.error().message;
            EXPECT_EQ(*got, c.result) << label;
            EXPECT_EQ(runs, 1) << label;
            continue;
        }
        ASSERT_FALSE(got) << label << " was taken as " << got->dump();
        EXPECT_EQ(got.error().kind, "TypeError") << label;
        // Matched as a fragment, so a row may give the full text with method and position or just
        // the reason.
        EXPECT_NE(got.error().message.find(c.refusal), std::string::npos) << label << ": " << got.error().message;
        // All parameters are decoded before the call: "Pair" with {"a", 5.5} decodes its name,
        // fails on the id and still leaves the count at 0.
        EXPECT_EQ(runs, 0) << label << ": the method must not run";
    }
}

}  // namespace
}  // namespace tellam::platform::shell
