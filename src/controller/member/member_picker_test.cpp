/*
 * Checks the picker's route text, the window request it sends and the order of its refusals, with
 * a fake window opener in place of real windows. The fixture and the picker share windows_, so a
 * test reads the recorded requests from it and sets its flags to play a pool that fails or an app
 * that is not ready. SetUp logs in a cashier, since no manager role is needed.
 */
#include "controller/member/member_picker.h"

#include <gtest/gtest.h>

#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using testing::FieldErrors;

// Compares whole strings, which also pins the order of the keys and the escaping of the colon in
// "recharge:7" as %3A.
TEST(MemberPickerRoute, NamesTheMemberOnlyWhenThereIsOne) {
    EXPECT_EQ(MemberPickerRoute("abc1", "recharge", 0), "/member-picker?opener=recharge&requestId=abc1");
    EXPECT_EQ(MemberPickerRoute("abc1", "recharge:7", 12), "/member-picker?memberId=12&opener=recharge%3A7&requestId=abc1");
}

class MemberPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FAIL is fatal in SetUp, so gtest skips the test body and picker_ is not used while null.
        if (!s_.Open(testing::Engine::SQLite)) FAIL();
        picker_ = NewMemberPicker(s_.guard, windows_, s_.validator);
        s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    }

    testing::ControllerStack s_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<MemberPicker> picker_;
};

TEST_F(MemberPickerTest, OpensTheOnePickerWindowWithTrimmedTexts) {
    // The padded id would break the alphanum rule, so its success shows that trimming comes before
    // validation.
    ASSERT_TRUE(picker_->OpenPicker({" 0123456789abcdef0123456789ABCDEF ", " recharge ", 7}));
    ASSERT_EQ(windows_->requests.size(), 1u);
    WindowRequest want = PopupRequest("member-picker",
                                      "/member-picker?memberId=7&opener=recharge&requestId=0123456789abcdef0123456789ABCDEF",
                                      "选择会员", {900, 680, 720, 520}, "member-picker");
    EXPECT_EQ(testing::Fields(windows_->requests[0]), testing::Fields(want));
    EXPECT_FALSE(windows_->requests[0].Present);

    windows_->opens = false;
    EXPECT_TRUE(picker_->OpenPicker({"abc2", "withdrawal", 0})) << "what the pool made of it is not reported";
    ASSERT_EQ(windows_->requests.size(), 2u);
    EXPECT_EQ(windows_->requests[1].Route, "/member-picker?opener=withdrawal&requestId=abc2");
}

// Texts are trimmed before the rules run, so blanks count as missing. Lengths are tried on both
// sides of the limit: 65 is refused, 64 passes.
TEST_F(MemberPickerTest, RefusesBadRequestsBeforeAWindowIsAsked) {
    struct Case {
        const char* name;
        MemberPickerOpenRequest req;
        std::vector<FieldError> errors;
    };
    const std::vector<Case> cases{
        {"hyphen in the request id", {"abc-1", "pos", 0}, {{"requestId", "选择请求标识只能包含字母和数字"}}},
        {"blank request id", {"   ", "pos", 0}, {{"requestId", "选择请求标识为必填字段"}}},
        {"request id of 65", {std::string(65, 'a'), "pos", 0}, {{"requestId", "选择请求标识长度不能超过64个字符"}}},
        {"blank opener", {"abc1", "  ", 0}, {{"opener", "调用方窗口为必填字段"}}},
        {"opener of 65", {"abc1", std::string(65, 'w'), 0}, {{"opener", "调用方窗口长度不能超过64个字符"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(picker_->OpenPicker(c.req)), c.errors) << c.name;
    EXPECT_TRUE(picker_->OpenPicker({std::string(64, 'a'), std::string(64, 'w'), 0})) << "64 is still allowed";
    // Drops what was recorded so far, so the final check speaks only of the two refusals below.
    windows_->requests.clear();

    windows_->ready = false;
    EXPECT_TRUE(picker_->OpenPicker({"abc1", "pos", 0}).error().Is(ErrAppNotReady));
    // ready is still false here, so getting ErrNotLoggedIn shows that the login is checked before
    // the app's readiness.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(picker_->OpenPicker({"abc1", "pos", 0}).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(windows_->requests.empty());
}

}  // namespace
}  // namespace tellam::controller
