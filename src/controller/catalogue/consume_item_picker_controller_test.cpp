/*
 * Checks the picker's route by itself, then the controller against a real guard and validator with
 * a fake window pool that records what it is asked. The fixture logs in a cashier, so the passing
 * cases also show that no manager role is needed. Refusals are checked twice over: by the error
 * returned and by the pool having received nothing.
 */
#include "controller/catalogue/consume_item_picker_controller.h"

#include <gtest/gtest.h>

#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using testing::FieldErrors;

TEST(ConsumeItemPickerRoute, CarriesOnlyWhatIsGiven) {
    EXPECT_EQ(consumeItemPickerRoute("abc1", "main", 0, {}), "/consume-item-picker?opener=main&requestId=abc1");
    // The repeated 3 is sent once, and the comma between the ids is percent-encoded as %2C.
    EXPECT_EQ(consumeItemPickerRoute("abc1", "pos", 7, {3, 3, 9}),
              "/consume-item-picker?memberId=7&opener=pos&requestId=abc1&selected=3%2C9");
    // Id 0 is dropped, which empties the list, so there is no selected key at all.
    EXPECT_EQ(consumeItemPickerRoute("r", "pos", 0, {0}), "/consume-item-picker?opener=pos&requestId=r");
}

class ConsumeItemPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FAIL is a fatal failure: it leaves SetUp here and keeps the test body from running with
        // a controller that was never made.
        if (!s_.Open(testing::Engine::SQLite)) FAIL();
        ctl_ = NewConsumeItemPickerController(s_.guard, windows_, s_.validator);
        s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    }

    testing::ControllerStack s_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<ConsumeItemPickerController> ctl_;
};

TEST_F(ConsumeItemPickerTest, OpensTheOnePickerWindowWithTrimmedTexts) {
    ASSERT_TRUE(ctl_->OpenPicker({" abc1 ", " pos ", 7, {3, 3, 9}}));
    ASSERT_EQ(windows_->requests.size(), 1u);
    WindowRequest want = PopupRequest("consume-item-picker",
                                      "/consume-item-picker?memberId=7&opener=pos&requestId=abc1&selected=3%2C9",
                                      "选择消费项目", {820, 640, 640, 480}, "consume-item-picker");
    EXPECT_EQ(testing::Fields(windows_->requests[0]), testing::Fields(want));

    // The pool now declines to open, yet the call succeeds and the request is still recorded, as
    // the count of 2 shows.
    windows_->opens = false;
    EXPECT_TRUE(ctl_->OpenPicker({"abc2", "pos", 0, {}})) << "what the pool made of it is not reported";
    ASSERT_EQ(windows_->requests.size(), 2u);
    EXPECT_EQ(windows_->requests[1].Kind, "consume-item-picker");
}

TEST_F(ConsumeItemPickerTest, RefusesBadRequestsBeforeAWindowIsAsked) {
    struct Case {
        const char* name;
        ConsumeItemPickerOpenRequest req;
        std::vector<FieldError> errors;
    };
    // The index in an item error counts from 0: in {4, 0} the 4 passes and the 0 is reported as
    // itemIds[1].
    const std::vector<Case> cases{
        {"hyphen in the request id", {"abc-1", "pos", 0, {}}, {{"requestId", "选择请求标识只能包含字母和数字"}}},
        {"blank opener", {"abc1", "  ", 0, {}}, {{"opener", "调用方窗口为必填字段"}}},
        {"item id 0", {"abc1", "pos", 0, {4, 0}}, {{"itemIds[1]", "已选项目[1]最小只能为1"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(ctl_->OpenPicker(c.req)), c.errors) << c.name;
    EXPECT_TRUE(windows_->requests.empty());

    windows_->ready = false;
    EXPECT_TRUE(ctl_->OpenPicker({"abc1", "pos", 0, {}}).error().Is(ErrAppNotReady));
    // The pool is still not ready here, so getting the login error shows that the login is checked
    // before the pool's readiness.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(ctl_->OpenPicker({"abc1", "pos", 0, {}}).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(windows_->requests.empty());
}

}  // namespace
}  // namespace tellam::controller
