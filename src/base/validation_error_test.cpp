/*
 * Checks the joined text and the JSON form of a ValidationError, alone and as the payload of an
 * Error.
 */
#include "base/validation_error.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

TEST(ValidationError, TextJoinsMessagesWithFullWidthSemicolon) {
    ValidationError v{{{"username", "用户名为必填字段"}, {"password", "密码为必填字段"}}};
    EXPECT_EQ(v.Text(), "用户名为必填字段；密码为必填字段");
    // With no errors there is no separator either, so the text is empty.
    EXPECT_EQ(ValidationError{}.Text(), "");
}

TEST(ValidationError, JsonFormRoundTrips) {
    ValidationError v{{{"items[1].itemId", "消费项目为必填字段"}}};
    nlohmann::json j = v;
    EXPECT_EQ(j, nlohmann::json::parse(R"({"errors":[{"field":"items[1].itemId","message":"消费项目为必填字段"}]})"));
    EXPECT_EQ(j.get<ValidationError>(), v);
    EXPECT_EQ(nlohmann::json(ValidationError{}), nlohmann::json::parse(R"({"errors":[]})"));
    // Null is accepted on reading only; writing an empty list gives [], as the line above checks.
    EXPECT_EQ(nlohmann::json::parse(R"({"errors":null})").get<ValidationError>(), ValidationError{});
}

TEST(ValidationError, CarriedInsideAnError) {
    ValidationError v{{{"a", "甲"}, {"b", "乙"}}};
    Error e = ToError(v);
    EXPECT_EQ(e.Text(), "甲；乙");
    // The pointer is tested with ASSERT because the next line dereferences it.
    ASSERT_NE(e.As<ValidationError>(), nullptr);
    EXPECT_EQ(*e.As<ValidationError>(), v);
    EXPECT_EQ(e.ToJson(), nlohmann::json(v));
    // Wrapping keeps the payload reachable for the page.
    EXPECT_EQ(Error::Wrap("保存失败", e).ToJson(), nlohmann::json(v));

    // The helper must give the same shape as a longer list: an array with one entry.
    Error single = SingleFieldError("oldPassword", "旧密码不正确");
    EXPECT_EQ(single.Text(), "旧密码不正确");
    EXPECT_EQ(single.ToJson(), nlohmann::json::parse(R"({"errors":[{"field":"oldPassword","message":"旧密码不正确"}]})"));
}

}  // namespace
}  // namespace tellam::base
