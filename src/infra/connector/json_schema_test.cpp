// The schemas written from record declarations, and our validator over them.
#include "infra/connector/json_schema.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
namespace v = validator;

// TypeSchema takes the enum list from kValues; the constructor itself accepts any text, listed or
// not.
struct Shade {
    static constexpr std::array<std::string_view, 2> kValues = {"light", "dark"};
    std::string value;
    Shade() = default;
    explicit Shade(std::string_view s) : value(s) {}
    const std::string& str() const { return value; }
};

// As the element of Sample::Lines it yields a nested object schema and paths such as
// lines[1].name.
struct Line {
    std::string Name;
    static constexpr auto Schema() {
        return v::Record<Line>("Line", v::Field("Name", &Line::Name, "name", "", "名称"));
    }
};

// Between them the members reach the unsigned, signed, optional, boolean, list, enum and text
// branches of TypeSchema.
struct Sample {
    uint64_t MemberID = 0;
    int64_t Cents = 0;
    // Nullable but still required: a caller must send the key, if only with null. Note is nullable
    // too, but may be left out.
    std::optional<int64_t> BillID;
    std::optional<std::string> Note;
    bool Active = false;
    std::vector<Line> Lines;
    Shade Tone;
    // With the key "-", AddField returns before it adds anything, so the expected schema has no
    // trace of this member.
    std::string Hidden;
    std::optional<Shade> Maybe;
    // Only "omitempty" affects the schema here; the max=50 rule leaves no keyword in it.
    std::string Keyword;

    static constexpr auto Schema() {
        using R = Sample;
        return v::Record<R>("Sample", v::Field("MemberID", &R::MemberID, "memberId", "", "会员 ID"),
                            v::Field("Cents", &R::Cents, "cents"), v::Field("BillID", &R::BillID, "billId"),
                            v::FieldOmittedWhenEmpty("Note", &R::Note, "note"), v::Field("Active", &R::Active, "active"),
                            v::Field("Lines", &R::Lines, "lines"), v::Field("Tone", &R::Tone, "tone"),
                            v::Field("Hidden", &R::Hidden, "-"), v::Field("Maybe", &R::Maybe, "maybe"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "关键词"));
    }
};

TEST(ConnectorSchema, IsWrittenFromTheRecordsDeclaration) {
    const ojson s = JsonSchemaOf<Sample>();
    // ordered_json compares objects in insertion order, so moving a field in Schema() breaks this
    // test even if the content is the same.
    const ojson want = ojson::parse(R"({
        "$schema": "https://json-schema.org/draft/2020-12/schema",
        "type": "object",
        "properties": {
            "memberId": {"type": "integer", "minimum": 0, "description": "会员 ID"},
            "cents": {"type": "integer"},
            "billId": {"type": ["integer", "null"]},
            "note": {"type": ["string", "null"]},
            "active": {"type": "boolean"},
            "lines": {"type": "array", "items": {"type": "object",
                      "properties": {"name": {"type": "string", "description": "名称"}},
                      "required": ["name"], "additionalProperties": false}},
            "tone": {"type": "string", "enum": ["light", "dark"]},
            "maybe": {"type": ["string", "null"], "enum": ["light", "dark", null]},
            "keyword": {"type": "string", "description": "关键词"}
        },
        "required": ["memberId", "cents", "billId", "active", "lines", "tone", "maybe"],
        "additionalProperties": false
    })");
    EXPECT_EQ(s, want) << s.dump(2);
}

TEST(ConnectorSchema, TheValidatorNamesTheFirstBreachInTheUsersWords) {
    const ojson s = JsonSchemaOf<Sample>();
    // Leaves out keyword, which is allowed, and sends null for the two nullable keys that are
    // required.
    const json fits = json::parse(R"({"memberId": 3, "cents": -5, "billId": null, "active": true,
        "lines": [{"name": "剪发"}], "tone": "dark", "maybe": null, "note": "x"})");
    EXPECT_EQ(SchemaViolation(s, fits), std::nullopt);
    struct Case {
        const char* change;  // merged into `fits`
        std::optional<std::string> message;
    };
    // Each change causes at most one breach, so the expected message does not depend on the order
    // of the checks.
    const std::vector<Case> cases = {
        {R"({"cents": 2.0})", std::nullopt},
        {R"({"billId": 7})", std::nullopt},
        {R"({"cents": "5"})", "参数 cents 的类型不正确，应为整数"},
        {R"({"cents": 1.5})", "参数 cents 的类型不正确，应为整数"},
        {R"({"billId": "7"})", "参数 billId 的类型不正确，应为整数或null"},
        {R"({"memberId": -1})", "参数 memberId 不能小于 0"},
        {R"({"active": 1})", "参数 active 的类型不正确，应为布尔值（true 或 false）"},
        {R"({"tone": "grey"})", "参数 tone 的取值不正确，应为 light、dark 之一"},
        {R"({"lines": [{"name": "a"}, {"name": 5}]})", "参数 lines[1].name 的类型不正确，应为文本"},
        {R"({"lines": [{}]})", "缺少必填参数 lines[0].name"},
        {R"({"lines": {}})", "参数 lines 的类型不正确，应为数组"},
        {R"({"extra": 1})", "不支持参数 extra"},
    };
    for (const Case& c : cases) {
        json value = fits;
        // merge_patch replaces arrays whole, and {"lines": {}} turns the list into an empty
        // object. A null in a patch would remove the key instead of setting it, so no case here
        // can test null.
        value.merge_patch(json::parse(c.change));
        EXPECT_EQ(SchemaViolation(s, value), c.message) << c.change;
    }
    json missing = fits;
    missing.erase("tone");
    EXPECT_EQ(SchemaViolation(s, missing), "缺少必填参数 tone");
    // At the root the path is empty, so the message says "参数" with no name after it.
    EXPECT_EQ(SchemaViolation(s, json::array()), "参数的类型不正确，应为对象");
}

}  // namespace
}  // namespace tellam::infra::connector
