/*
 * Checks requests and answers end to end against small records declared here: JSON is decoded into
 * a record, its rules run, and the failures become field errors with a JSON path and a message.
 * Expectations compare exact texts, so a changed wording, display name, key or rule in a
 * declaration must be followed in the expected values. The fixture makes a new validator for each
 * test. Later tests leave the rules aside and cover path translation, decoding, compile-time rule
 * parsing and encoding. Some checks are static_asserts, which fail the build rather than a test
 * run.
 */
#include "infra/validator/validator.h"

#include <array>
#include <string_view>

#include <gtest/gtest.h>

namespace tellam::infra::validator {
namespace {

using nlohmann::json;

struct AdminLoginRequest {
    std::string Username;
    std::string Password;

    static constexpr auto Schema() {
        using R = AdminLoginRequest;
        // "required" stands before "min" because the first failing rule ends the checks of a
        // field: an empty name is reported as missing, not as shorter than 3 characters.
        return Record<R>("AdminLoginRequest",
                         Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
                         Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"));
    }
};

// Text enumerations of the model's kind, as the request records below use
// them: any text travels, a fixed set is valid.
struct ChoiceText {
    ChoiceText() = default;
    // Takes any text without checking it, so a wrong value survives decoding and is left for the
    // "oneof" rule to report.
    explicit ChoiceText(std::string_view text) : text_(text) {}
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

struct RoleText : ChoiceText {
    using ChoiceText::ChoiceText;
    // The order matters to the tests: messages list the values as they stand here, as in "[manager
    // cashier]".
    static constexpr std::array<std::string_view, 2> kValues{"manager", "cashier"};
};

struct PerformanceModeText : ChoiceText {
    using ChoiceText::ChoiceText;
    static constexpr std::array<std::string_view, 2> kValues{"actual", "specified"};
};

struct AdminCreateRequest {
    std::string Username;
    std::string Password;
    std::string Phone;
    RoleText Role;

    static constexpr auto Schema() {
        using R = AdminCreateRequest;
        // The phone may be left out: "omitempty" ends the checks on an empty text before "phone"
        // sees it. The role has no such way out, so a missing one fails "required".
        return Record<R>("AdminCreateRequest",
                         Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
                         Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"),
                         Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
                         Field("Role", &R::Role, "role", "required,oneof", "角色"));
    }
};

struct AdminReorderRequest {
    // The optional keeps a missing list apart from an empty one. A missing list fails "required";
    // an empty one passes it and then fails "min=1".
    std::optional<std::vector<std::uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = AdminReorderRequest;
        // Rules before "dive" are about the list, those after it about each element. So the first
        // "required" asks for the list itself and the last one refuses an ID of 0.
        return Record<R>("AdminReorderRequest",
                         Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct CheckoutItem {
    std::uint64_t ItemID = 0;
    // Starts at 1 so that an item sent without a quantity passes "min=1"; a default of 0 would
    // fail it.
    std::int64_t Quantity = 1;

    static constexpr auto Schema() {
        using R = CheckoutItem;
        return Record<R>("CheckoutItem", Field("ItemID", &R::ItemID, "itemId", "required", "消费项目"),
                         Field("Quantity", &R::Quantity, "quantity", "min=1,max=999", "数量"));
    }
};

struct CommissionInput {
    PerformanceModeText PerformanceMode;

    static constexpr auto Schema() {
        using R = CommissionInput;
        return Record<R>("CommissionInput", Field("PerformanceMode", &R::PerformanceMode, "performanceMode",
                                                  "required,oneof", "业绩方式"));
    }
};

struct BillCheckoutRequest {
    std::uint64_t MemberID = 0;
    std::optional<std::vector<CheckoutItem>> Items;
    // Without an optional, a missing list and an empty one look the same here; "omitempty" lets
    // both pass.
    std::vector<std::uint64_t> EmployeeIDs;
    std::optional<CommissionInput> Commission;
    std::int64_t PayAmount = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = BillCheckoutRequest;
        // MemberID declares an empty key, which makes its JSON path the field name in lower case,
        // "memberid". It has no rules, so its default of 0 is accepted. Remark has no display
        // name, so a message about it would use the field name.
        return Record<R>("BillCheckoutRequest",
                         Field("MemberID", &R::MemberID, ""),
                         Field("Items", &R::Items, "items", "required,min=1,max=50,dive", "消费项目列表"),
                         Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=5,dive,required", "员工"),
                         Field("Commission", &R::Commission, "commission", "omitempty", "提成"),
                         Field("PayAmount", &R::PayAmount, "payAmount", "min=0,max=10000000", "应付金额"),
                         Field("Remark", &R::Remark, "remark", "max=255"));
    }
};

// One field per rule; every field's zero value passes, so each case below
// sends only the field it is about.
struct Probe {
    std::string Name;
    std::int64_t Amount = 0;
    std::uint64_t Page = 0;
    // With the optional, a sent empty list is not a zero value: "omitempty" lets it through to
    // "min=2", which fails. A plain vector would be skipped instead.
    std::optional<std::vector<std::string>> Tags;
    RoleText Role;
    int Level = 0;
    std::string Birthday;
    std::string Code;
    std::string Email;
    std::string Phone;
    // A number under the "phone" rule fails whatever its digits are, since the rule can only pass
    // on a text. Only 0 gets by, because "omitempty" stops first.
    std::int64_t PhoneNumber = 0;
    std::vector<std::string> Timers;
    std::optional<std::string> Nick;

    static constexpr auto Schema() {
        using R = Probe;
        // Timers needs no "omitempty", as an empty list has no elements to check, and Nick needs
        // none, as an empty optional fails only "required". A new field must also pass at its
        // default, or the cases that expect no error or exactly one would break.
        return Record<R>(
            "Probe", Field("Name", &R::Name, "name", "omitempty,min=3,max=5", "用户名"),
            Field("Amount", &R::Amount, "amount", "omitempty,min=-5,max=10000000", "应付金额"),
            Field("Page", &R::Page, "page", "omitempty,min=1000", "页码"),
            Field("Tags", &R::Tags, "tags", "omitempty,min=2,max=3", "标签"),
            Field("Role", &R::Role, "role", "omitempty,oneof", "角色"),
            Field("Level", &R::Level, "level", "omitempty,oneof=1 2 3", "等级"),
            Field("Birthday", &R::Birthday, "birthday", "omitempty,datetime=YYYY-MM-DD", "生日"),
            Field("Code", &R::Code, "code", "omitempty,alphanum", "编码"),
            Field("Email", &R::Email, "email", "omitempty,email", "邮箱"),
            Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
            Field("PhoneNumber", &R::PhoneNumber, "phoneNumber", "omitempty,phone", "电话"),
            Field("Timers", &R::Timers, "timers", "dive,max=2", "计时服务"),
            Field("Nick", &R::Nick, "nick", "max=3", "昵称"));
    }
};

// One "required" field for each kind of value, because what counts as present differs: not 0, not
// empty, filled, or true.
struct Presence {
    std::uint64_t Num = 0;
    std::string Str;
    // The optional makes a sent false count as present. In the plain bool below, false is the zero
    // value and fails "required".
    std::optional<bool> Opt;
    std::optional<std::vector<std::uint64_t>> IDs;
    bool Agreed = false;

    static constexpr auto Schema() {
        using R = Presence;
        // Agreed is left without a display name on purpose of the expected message below, which
        // falls back to "Agreed".
        return Record<R>("Presence", Field("Num", &R::Num, "num", "required", "数量"),
                         Field("Str", &R::Str, "str", "required", "名称"),
                         Field("Opt", &R::Opt, "opt", "required", "开关"),
                         Field("IDs", &R::IDs, "ids", "required", "列表"),
                         Field("Agreed", &R::Agreed, "agreed", "required"));
    }
};

// The saved fields stand at the top level of the update's JSON object.
struct SaveBase {
    std::string Name;

    static constexpr auto Schema() {
        using R = SaveBase;
        return Record<R>("SaveBase", Field("Name", &R::Name, "name", "required,max=10", "名称"));
    }
};

struct UpdateRequest : SaveBase {
    std::uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = UpdateRequest;
        // The embedded record is walked at its place in this list, so a failure of ID would come
        // before one of Name.
        return Record<R>("UpdateRequest", Field("ID", &R::ID, "id", "required", "编号"), Embed<SaveBase>("SaveBase"));
    }
};

class ValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can use v without
        // testing it for null.
        auto made = New();
        ASSERT_TRUE(made.has_value());
        v = *made;
    }

    // The field errors of a request decoded from JSON, in the page's form.
    template <class T>
    std::vector<base::FieldError> Errors(const json& arg) {
        auto decoded = Decode<T>(arg);
        // The text after << is evaluated only when the expectation fails, so error() is not called
        // on a successful result.
        EXPECT_TRUE(decoded.has_value()) << decoded.error().Text();
        // The expectation above has already failed the test, so this empty list cannot be mistaken
        // for a request that passed.
        if (!decoded) return {};
        return FromValidator(*decoded, v->Check(*decoded), v->Messages()).Errors;
    }

    std::shared_ptr<const Validator> v;
};

struct MessageCase {
    const char* arg;
    const char* field;    // null: passes
    const char* message;
};

TEST_F(ValidatorTest, MessagesOfEveryRule) {
    // Limits on a text count characters, not bytes: "张三" takes 6 bytes but is 2 characters and
    // fails "min=3". Where a limit is a number, cases sit at or just past it, such as 10000000 and
    // 10000001. One phone case ends in a full-width zero, which makes eleven characters but only
    // ten ASCII digits.
    const MessageCase cases[] = {
        {R"({"name":"ab"})", "name", "用户名长度必须至少为3个字符"},
        {R"({"name":"张三李四王五"})", "name", "用户名长度不能超过5个字符"},
        {R"({"name":"张三李四王"})", nullptr, nullptr},  // 5 characters, 15 bytes
        {R"({"name":"张三"})", "name", "用户名长度必须至少为3个字符"},
        {R"({"amount":10000001})", "amount", "应付金额必须小于或等于10,000,000"},
        {R"({"amount":10000000})", nullptr, nullptr},
        {R"({"amount":-6})", "amount", "应付金额最小只能为-5"},
        {R"({"page":999})", "page", "页码最小只能为1,000"},
        {R"({"tags":[]})", "tags", "标签必须至少包含2项"},
        {R"({"tags":["a","b","c","d"]})", "tags", "标签最多只能包含3项"},
        {R"({"role":"Manager"})", "role", "角色必须是[manager cashier]中的一个"},
        {R"({"role":"cashier"})", nullptr, nullptr},
        {R"({"level":4})", "level", "等级必须是[1 2 3]中的一个"},
        {R"({"level":2})", nullptr, nullptr},
        {R"({"birthday":"2024-02-30"})", "birthday", "生日的格式必须是YYYY-MM-DD"},
        {R"({"birthday":"2024-2-3"})", "birthday", "生日的格式必须是YYYY-MM-DD"},
        {R"({"birthday":"2024-02-29"})", nullptr, nullptr},
        {R"({"code":"ab-1"})", "code", "编码只能包含字母和数字"},
        {R"({"code":"Ab01"})", nullptr, nullptr},
        {R"({"email":"a@@b.com"})", "email", "邮箱必须是一个有效的邮箱"},
        {R"({"email":"shop.owner@example.cn"})", nullptr, nullptr},
        {R"({"phone":"23800138000"})", "phone", "手机号格式不正确（必须为11位数字且以1开头）"},
        {R"({"phone":"1380013800"})", "phone", "手机号格式不正确（必须为11位数字且以1开头）"},
        {R"({"phone":"1380013800０"})", "phone", "手机号格式不正确（必须为11位数字且以1开头）"},
        {R"({"phone":"13800138000"})", nullptr, nullptr},
        {R"({"phoneNumber":13800138000})", "phoneNumber", "电话格式不正确（必须为11位数字且以1开头）"},
        {R"({"timers":["ab","abc"]})", "timers[1]", "计时服务[1]长度不能超过2个字符"},
        // An absent optional fails only `required`; a present one is checked.
        {R"({"nick":null})", nullptr, nullptr},
        {R"({"nick":""})", nullptr, nullptr},
        {R"({"nick":"四个字符"})", "nick", "昵称长度不能超过3个字符"},
    };
    for (const MessageCase& c : cases) {
        auto errors = Errors<Probe>(json::parse(c.arg));
        // A null field marks a request that must pass. The loop moves on here because there is no
        // first error to look at.
        if (c.field == nullptr) {
            EXPECT_TRUE(errors.empty()) << c.arg << " → " << (errors.empty() ? "" : errors[0].Message);
            continue;
        }
        // Has to be fatal: the next lines read errors[0], which does not exist in an empty list.
        // It also shows that no other field of the record complained.
        ASSERT_EQ(errors.size(), 1u) << c.arg;
        EXPECT_EQ(errors[0].Field, c.field) << c.arg;
        EXPECT_EQ(errors[0].Message, c.message) << c.arg;
    }
}

TEST_F(ValidatorTest, LoginWithShortUserName) {
    // Filled directly, without decoding, to show that Validate works on a request however it was
    // made. The password has 7 characters, inside its 6 to 20, so only the name fails.
    AdminLoginRequest req{"ab", "secret1"};
    Status s = v->Validate(req);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().ToJson(),
              json::parse(R"({"errors":[{"field":"username","message":"用户名长度必须至少为3个字符"}]})"));
    EXPECT_TRUE(v->Validate(AdminLoginRequest{"abc", "secret1"}).has_value());
}

TEST_F(ValidatorTest, ThreeFailedFieldsInFieldOrder) {
    // The role is given first, yet its error is expected last: the order comes from the
    // declaration, not from the input. The missing password is decoded as an empty text and fails
    // "required", while the missing phone is skipped by "omitempty".
    auto r = v->DecodeAndValidate<AdminCreateRequest>(json{{"role", "boss"}, {"username", "ab"}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().Text(), "用户名长度必须至少为3个字符；密码为必填字段；角色必须是[manager cashier]中的一个");
    const base::ValidationError* ve = r.error().As<base::ValidationError>();
    // Fatal because ve is dereferenced below; As gives null when the error carries no
    // ValidationError.
    ASSERT_NE(ve, nullptr);
    ASSERT_EQ(ve->Errors.size(), 3u);
    EXPECT_EQ(ve->Errors[0].Field, "username");
    EXPECT_EQ(ve->Errors[1].Field, "password");
    EXPECT_EQ(ve->Errors[2].Field, "role");
    EXPECT_EQ(r.error().ToJson()["errors"].size(), 3u);
}

TEST_F(ValidatorTest, NestedRecordsAndListElementsInPlace) {
    // Item 0 has no quantity and passes with the default of 1. Item 1 has no itemId, so it stays 0
    // and fails "required". Item 2 has 1000, one over its limit. The four employees satisfy
    // "max=5", so the list is dived into and the 0 at index 3 is found.
    auto errors = Errors<BillCheckoutRequest>(json::parse(R"({
        "items": [{"itemId": 5}, {"quantity": 2}, {"itemId": 7, "quantity": 1000}],
        "employeeIds": [4, 5, 6, 0],
        "commission": {"performanceMode": "guess"},
        "payAmount": 10000001
    })"));
    std::vector<base::FieldError> want = {
        {"items[1].itemId", "消费项目为必填字段"},
        {"items[2].quantity", "数量必须小于或等于999"},
        {"employeeIds[3]", "员工[3]为必填字段"},
        {"commission.performanceMode", "业绩方式必须是[actual specified]中的一个"},
        {"payAmount", "应付金额必须小于或等于10,000,000"},
    };
    EXPECT_EQ(errors, want);
}

TEST_F(ValidatorTest, ListFailingItsOwnRuleIsNotDivedInto) {
    // Six zeros break "max=5", and that failure ends the checks of the list before "dive". So one
    // error is expected for employeeIds and not six more for its zeros.
    auto errors = Errors<BillCheckoutRequest>(json::parse(R"({"items": [], "employeeIds": [0,0,0,0,0,0]})"));
    std::vector<base::FieldError> want = {{"items", "消费项目列表必须至少包含1项"}, {"employeeIds", "员工最多只能包含5项"}};
    EXPECT_EQ(errors, want);
}

TEST_F(ValidatorTest, UniqueUsesTheGeneralEnglishText) {
    // Sorted, the list is 1, 3, 3, and the two equal neighbours fail "unique". The catalogue has
    // no message for that rule, so Translate returns the failure's general text, built from
    // display names rather than JSON keys.
    auto errors = Errors<AdminReorderRequest>(json::parse(R"({"ids":[3,1,3]})"));
    std::vector<base::FieldError> want = {
        {"ids", "Key: 'AdminReorderRequest.排序顺序' Error:Field validation for '排序顺序' failed on the 'unique' tag"}};
    EXPECT_EQ(errors, want);

    // These IDs all differ, so "unique" passes and "dive" hands "required" to each element; the 0
    // at index 1 fails it. The message carries the index too.
    std::vector<base::FieldError> zero = {{"ids[1]", "排序顺序[1]为必填字段"}};
    EXPECT_EQ(Errors<AdminReorderRequest>(json::parse(R"({"ids":[1,0,2]})")), zero);
    EXPECT_TRUE(Errors<AdminReorderRequest>(json::parse(R"({"ids":[3,1,2]})")).empty());
}

TEST_F(ValidatorTest, RequiredPerKindAndEmptyListCountsAsSent) {
    // An empty object leaves each field at its default, which is the value "required" refuses for
    // its kind.
    auto missing = Errors<Presence>(json::object());
    std::vector<base::FieldError> want = {{"num", "数量为必填字段"},
                                            {"str", "名称为必填字段"},
                                            {"opt", "开关为必填字段"},
                                            {"ids", "列表为必填字段"},
                                            {"agreed", "Agreed为必填字段"}};
    EXPECT_EQ(missing, want);
    // The false in "opt" and the empty "ids" are accepted because both optionals are filled,
    // whatever they hold.
    EXPECT_TRUE(Errors<Presence>(json::parse(R"({"num":1,"str":"x","opt":false,"ids":[],"agreed":true})")).empty());
}

TEST_F(ValidatorTest, RawRuleFailuresCarryPathsAndDisplayNames) {
    BillCheckoutRequest req;
    // The second item has ID 0 and a valid quantity, which gives exactly one failure at index 1.
    // The other fields keep defaults that pass.
    req.Items = std::vector<CheckoutItem>{{1, 1}, {0, 1}};
    auto errors = v->Check(req);
    ASSERT_EQ(errors.size(), 1u);
    // Path is written in record field names because JsonFieldPath looks the JSON keys up by them;
    // the namespace below follows the same steps in display names.
    EXPECT_EQ(errors[0].Path, "BillCheckoutRequest.Items[1].ItemID");
    EXPECT_EQ(errors[0].Namespace, "BillCheckoutRequest.消费项目列表[1].消费项目");
    // No index here, unlike "员工[3]" for a plain list element: stepping into a field of the item
    // replaces the name with the field's own.
    EXPECT_EQ(errors[0].Field, "消费项目");
    EXPECT_EQ(errors[0].Tag, "required");
    EXPECT_EQ(v->Messages().Translate(errors[0]), "消费项目为必填字段");
}

TEST_F(ValidatorTest, EmbeddedFieldsStandAtTopLevel) {
    // The name has 11 characters, one more than the 10 allowed. Decoding still succeeds, since
    // Decode does not run the rules.
    auto r = Decode<UpdateRequest>(json::parse(R"({"id":7,"name":"名称太长了超过十个字符"})"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->ID, 7u);
    auto errors = v->Check(*r);
    ASSERT_EQ(errors.size(), 1u);
    // The raw path names the embedded record as a step of its own. The page does not see that
    // step, so translating the path below must give just "name".
    EXPECT_EQ(errors[0].Path, "UpdateRequest.SaveBase.Name");
    std::vector<base::FieldError> want = {{"name", "名称长度不能超过10个字符"}};
    EXPECT_EQ(FromValidator(*r, errors, v->Messages()).Errors, want);
}

TEST(JsonFieldPath, FromRecordFieldNames) {
    // A path of the type name alone comes back unchanged. From the first unknown name on, the rest
    // is kept as written: "Nope.Deeper" loses only the type name in front.
    const std::pair<const char*, const char*> cases[] = {
        {"AdminLoginRequest.Username", "username"},
        {"AdminLoginRequest", "AdminLoginRequest"},
        {"AdminLoginRequest.Nope.Deeper", "Nope.Deeper"},
    };
    for (auto [path, want] : cases) EXPECT_EQ(JsonFieldPath<AdminLoginRequest>(path), want) << path;

    // Steps are translated until one is unknown, even if a later one looks familiar: after "Nope",
    // "ItemID" is not turned into "itemId". A text has no fields, so "Length" below Remark is kept
    // as well.
    const std::pair<const char*, const char*> checkout[] = {
        {"BillCheckoutRequest.Items[0].ItemID", "items[0].itemId"},
        {"BillCheckoutRequest.EmployeeIDs[3]", "employeeIds[3]"},
        {"BillCheckoutRequest.Commission.PerformanceMode", "commission.performanceMode"},
        {"BillCheckoutRequest.MemberID", "memberid"},
        {"BillCheckoutRequest.Items[0].Nope.ItemID", "items[0].Nope.ItemID"},
        {"BillCheckoutRequest.Remark.Length", "remark.Length"},
    };
    for (auto [path, want] : checkout) EXPECT_EQ(JsonFieldPath<BillCheckoutRequest>(path), want) << path;

    // An embedded field is found both with the embedded record's name in the path and without it.
    EXPECT_EQ(JsonFieldPath<UpdateRequest>("UpdateRequest.SaveBase.Name"), "name");
    EXPECT_EQ(JsonFieldPath<UpdateRequest>("UpdateRequest.Name"), "name");
}

TEST(Decode, ReadsDeclaredKeysAndIgnoresTheRest) {
    // A null leaves the list and the text empty instead of failing, and the undeclared "extra" is
    // passed over. The amount of -5 would break "min=0", but it is read as sent because rules are
    // not part of decoding.
    auto r = Decode<BillCheckoutRequest>(json::parse(R"({
        "MemberID": 9, "items": [{"itemId": 3, "quantity": 2}], "employeeIds": null,
        "commission": {"performanceMode": "actual"}, "payAmount": -5, "remark": null, "extra": {"x": 1}
    })"));
    ASSERT_TRUE(r.has_value()) << r.error().Text();
    EXPECT_EQ(r->MemberID, 9u);
    ASSERT_TRUE(r->Items.has_value());
    ASSERT_EQ(r->Items->size(), 1u);
    EXPECT_EQ((*r->Items)[0].ItemID, 3u);
    EXPECT_EQ((*r->Items)[0].Quantity, 2);
    EXPECT_TRUE(r->EmployeeIDs.empty());
    ASSERT_TRUE(r->Commission.has_value());
    EXPECT_EQ(r->Commission->PerformanceMode.str(), "actual");
    EXPECT_EQ(r->PayAmount, -5);

    // With an empty declared key, the field is read from "memberid" as well as from "MemberID"
    // above.
    auto lower = Decode<BillCheckoutRequest>(json::parse(R"({"memberid": 4})"));
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->MemberID, 4u);
    EXPECT_FALSE(lower->Items.has_value());
}

TEST(Decode, MalformedRequestsFailWithAPlainError) {
    // These fail on the shape or type of the JSON, before a rule could run. The message names the
    // place by its JSON path, down to the list index. 9223372036854775808 is one more than a
    // signed 64-bit integer can hold and is refused even for an unsigned field.
    const std::pair<const char*, const char*> cases[] = {
        {R"([1,2])", "请求参数格式不正确：请求必须是一个对象"},
        {R"(null)", "请求参数格式不正确：请求必须是一个对象"},
        {R"({"items":[{"itemId":"3"}]})", "请求参数格式不正确：字段 items[0].itemId 必须是整数"},
        {R"({"items":[{"itemId":-3}]})", "请求参数格式不正确：字段 items[0].itemId 超出取值范围"},
        {R"({"memberid":9223372036854775808})", "请求参数格式不正确：字段 memberid 超出取值范围"},
        {R"({"items":[{"itemId":18446744073709551615}]})", "请求参数格式不正确：字段 items[0].itemId 超出取值范围"},
        {R"({"items":[{"itemId":1.5}]})", "请求参数格式不正确：字段 items[0].itemId 必须是整数"},
        {R"({"items":{}})", "请求参数格式不正确：字段 items 必须是列表"},
        {R"({"commission":"actual"})", "请求参数格式不正确：字段 commission 必须是对象"},
        {R"({"remark":5})", "请求参数格式不正确：字段 remark 必须是文本"},
    };
    auto validator = New();
    ASSERT_TRUE(validator.has_value());
    for (auto [arg, text] : cases) {
        auto r = (*validator)->DecodeAndValidate<BillCheckoutRequest>(json::parse(arg));
        ASSERT_FALSE(r.has_value()) << arg;
        EXPECT_EQ(r.error().Text(), text);
        EXPECT_TRUE(r.error().Is(ErrBadRequest));
        // This tells the two kinds of failure apart: a malformed request carries no field errors,
        // so a caller must be ready for null here.
        EXPECT_EQ(r.error().As<base::ValidationError>(), nullptr) << arg;
    }
}

TEST(Decode, IntegerRangeFollowsTheFieldType) {
    // 4294967296 is 2 to the power of 32, too large for a 32-bit int. It has to be refused rather
    // than cut down to 0, which "omitempty" would then let pass.
    EXPECT_FALSE(Decode<Probe>(json::parse(R"({"level":4294967296})")).has_value());
    // An unsigned field holds what the engines' signed 64-bit columns hold.
    EXPECT_TRUE(Decode<Probe>(json::parse(R"({"page":9223372036854775807})")).has_value());
    // One above the largest accepted value in the line before, so the two together pin the exact
    // limit.
    EXPECT_FALSE(Decode<Probe>(json::parse(R"({"page":9223372036854775808})")).has_value());
    EXPECT_FALSE(Decode<Probe>(json::parse(R"({"page":18446744073709551615})")).has_value());
    EXPECT_FALSE(Decode<Probe>(json::parse(R"({"amount":9223372036854775808})")).has_value());
}

TEST(Rules, ParsedAtCompileTime) {
    // Being constexpr, the list is parsed while compiling. The checks below are static_asserts, so
    // running the test adds nothing to them.
    constexpr RuleList rules = ParseRules("omitempty,min=3,oneof=1 2,datetime=YYYY-MM-DD");
    static_assert(rules.size == 4);
    static_assert(rules.items[1].kind == RuleKind::Min && rules.items[1].number == 3);
    // Only commas separate rules; the space inside a parameter stays, as "oneof" needs it between
    // its values.
    static_assert(rules.items[2].param == "1 2");
    static_assert(ParseRules("").size == 0);
}

// A named text type of the model's kind: any text travels, a fixed set is valid.
struct Shade {
    Shade() = default;
    explicit Shade(std::string_view text) : text_(text) {}
    const std::string& str() const { return text_; }
    static constexpr std::array<std::string_view, 3> kValues{"light", "dark", "mid-grey"};

private:
    std::string text_;
};

struct PaintRequest {
    Shade Wall;
    // An optional enumeration has three states that the cases below tell apart: missing, sent but
    // empty, and sent with a text.
    std::optional<Shade> Door;
    std::vector<Shade> Trims;

    static constexpr auto Schema() {
        using R = PaintRequest;
        // "oneof" is written without values here; they are taken from Shade::kValues, so the
        // allowed values stand in one place.
        return Record<R>("PaintRequest", Field("Wall", &R::Wall, "wall", "required,oneof", "墙面"),
                         Field("Door", &R::Door, "door", "omitempty,oneof", "门"),
                         Field("Trims", &R::Trims, "trims", "dive,oneof", "装饰线"));
    }
};

static_assert(EnumText<Shade> && !EnumText<std::string>);
// The values are joined with single spaces in their declared order, which is the text that fills
// the message's brackets.
static_assert(kEnumValues<Shade> == "light dark mid-grey");
// The declaration carries the type's values, so messages list them.
static_assert(kSchema<PaintRequest>.fields.Get<0>().rules.items[1].param == "light dark mid-grey");
// Item 0 of these rules is "dive" and item 1 the "oneof" behind it, so the values are filled in
// for a list's elements too.
static_assert(kSchema<PaintRequest>.fields.Get<2>().rules.items[1].param == "light dark mid-grey");

TEST_F(ValidatorTest, OneOfOnAnEnumerationTakesTheTypesValues) {
    // Values are compared byte for byte, so "Dark" fails against "dark". An empty wall stops at
    // "required" and is called missing, while an empty door is a filled optional: "omitempty" does
    // not skip it and "oneof" refuses it.
    const MessageCase cases[] = {
        {R"({"wall":"dark"})", nullptr, nullptr},
        {R"({"wall":"mid-grey","door":"light","trims":["dark"]})", nullptr, nullptr},
        {R"({"wall":""})", "wall", "墙面为必填字段"},
        {R"({"wall":"Dark"})", "wall", "墙面必须是[light dark mid-grey]中的一个"},
        // A sent optional is checked, even when empty; only a missing one is skipped.
        {R"({"wall":"dark","door":null})", nullptr, nullptr},
        {R"({"wall":"dark","door":""})", "door", "门必须是[light dark mid-grey]中的一个"},
        {R"({"wall":"dark","door":"red"})", "door", "门必须是[light dark mid-grey]中的一个"},
        {R"({"wall":"dark","trims":["light","red"]})", "trims[1]", "装饰线[1]必须是[light dark mid-grey]中的一个"},
    };
    for (const MessageCase& c : cases) {
        auto errors = Errors<PaintRequest>(json::parse(c.arg));
        if (!c.field) {
            EXPECT_TRUE(errors.empty()) << c.arg;
            continue;
        }
        // Comparing the whole list checks at once that there is a single error, where it is and
        // what it says.
        std::vector<base::FieldError> want = {{c.field, c.message}};
        EXPECT_EQ(errors, want) << c.arg;
    }
}

TEST(Decode, AnEnumerationIsReadAsAnyText) {
    // "red" is not one of the values but is read all the same; refusing it is the work of "oneof".
    // Only a JSON value that is not a text, like the 1 below, fails to decode.
    auto r = Decode<PaintRequest>(json::parse(R"({"wall":"red","door":null})"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Wall.str(), "red");
    EXPECT_FALSE(r->Door.has_value());
    auto bad = Decode<PaintRequest>(json::parse(R"({"wall":1})"));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().Text(), "请求参数格式不正确：字段 wall 必须是文本");
}

struct Swatch {
    std::string Name;

    static constexpr auto Schema() { return Record<Swatch>("Swatch", Field("Name", &Swatch::Name, "name")); }
};

struct PaintAnswer {
    std::uint64_t ID = 0;
    Shade Wall;
    std::chrono::system_clock::time_point PaintedAt{};
    std::optional<std::chrono::system_clock::time_point> DriedAt;
    std::vector<Swatch> Swatches;
    std::optional<Swatch> Favourite;
    // Its key is "-", which keeps the field out of the encoded answer; the test gives it a text to
    // prove that.
    std::string Secret;

    static constexpr auto Schema() {
        using R = PaintAnswer;
        return Record<R>("PaintAnswer", Field("ID", &R::ID, "id"), Field("Wall", &R::Wall, "wall"),
                         Field("PaintedAt", &R::PaintedAt, "paintedAt"), Field("DriedAt", &R::DriedAt, "driedAt"),
                         Field("Swatches", &R::Swatches, "swatches"), Field("Favourite", &R::Favourite, "favourite"),
                         Field("Secret", &R::Secret, "-"));
    }
};

TEST(Encode, AnAnswerIsItsDeclaredKeys) {
    PaintAnswer a;
    a.ID = 3;
    a.Wall = Shade("dark");
    // This is 02:00 UTC on 1 May 2024. The answer writes times at +08:00, hence the expected
    // 10:00.
    a.PaintedAt = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{2};
    a.Secret = "never sent";
    // The keys in the order the record declares them, not sorted.
    EXPECT_EQ(Encode(a).dump(), R"({"id":3,"wall":"dark","paintedAt":"2024-05-01T10:00:00+08:00",)"
                                R"("driedAt":null,"swatches":[],"favourite":null})");

    // 1500 milliseconds later gives 10:00:01.5; the fraction is written without trailing zeros.
    a.DriedAt = a.PaintedAt + std::chrono::milliseconds{1500};
    a.Swatches = {{"雾灰"}};
    a.Favourite = Swatch{"象牙白"};
    // Stored as a plain json, the keys lose their declared order, so from here on values are
    // compared and not the dumped text.
    const json full = Encode(a);
    EXPECT_EQ(full["driedAt"], "2024-05-01T10:00:01.5+08:00");
    EXPECT_EQ(full["swatches"], json::parse(R"([{"name":"雾灰"}])"));
    EXPECT_EQ(full["favourite"], json::parse(R"({"name":"象牙白"})"));
    // Plain nlohmann conversion goes through the same declaration.
    EXPECT_EQ(json(a), full);
    // A list of records converts element by element through the same declaration.
    EXPECT_EQ(json(std::vector<PaintAnswer>{a}), json::array({full}));
}

// A key whose presence means something to the page: left out when empty.
struct BadgeAnswer {
    std::uint64_t ID = 0;
    std::optional<Swatch> Award;

    static constexpr auto Schema() {
        using R = BadgeAnswer;
        // An ordinary empty optional is written as null, like "driedAt" above. This kind of field
        // drops its key instead, so a page can test whether the key is there.
        return Record<R>("BadgeAnswer", Field("ID", &R::ID, "id"),
                         FieldOmittedWhenEmpty("Award", &R::Award, "award"));
    }
};

TEST(Encode, AFieldDeclaredOmittedIsLeftOutWhenEmpty) {
    BadgeAnswer a;
    a.ID = 4;
    EXPECT_EQ(Encode(a).dump(), R"({"id":4})");
    a.Award = Swatch{"金"};
    EXPECT_EQ(Encode(a).dump(), R"({"id":4,"award":{"name":"金"}})");
}

struct ZonedSave : SaveBase {
    std::uint64_t Zone = 0;
    std::uint64_t Age = 0;

    static constexpr auto Schema() {
        using R = ZonedSave;
        // The embedded record stands between two fields of its own to show that its key lands in
        // that place, not at the front or the end.
        return Record<R>("ZonedSave", Field("Zone", &R::Zone, "zone"), Embed<SaveBase>("SaveBase"),
                         Field("Age", &R::Age, "age"));
    }
};

TEST(Encode, AnEmbeddedRecordsKeysStandWhereItIsEmbedded) {
    ZonedSave r;
    r.Zone = 9;
    r.Name = "样品";
    r.Age = 2;
    // The name is a base class member, yet it comes second, as declared, and without a nested
    // "SaveBase" object around it.
    EXPECT_EQ(Encode(r).dump(), R"({"zone":9,"name":"样品","age":2})");
    EXPECT_EQ(Encode(std::vector<ZonedSave>{r}).dump(), R"([{"zone":9,"name":"样品","age":2}])");
    // Converted to a plain nlohmann::json (an event's payload), they are sorted.
    EXPECT_EQ(json(r).dump(), R"({"age":2,"name":"样品","zone":9})");
}

}  // namespace
}  // namespace tellam::infra::validator
