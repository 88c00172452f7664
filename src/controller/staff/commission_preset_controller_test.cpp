/*
 * Tests the preset controller on top of its service and repository with an SQLite database, so a
 * request can fail at the guard, at the field rules or in the service. The tests pin which of
 * these answers first.
 */
#include "controller/staff/commission_preset_controller.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "repository/staff/commission_preset_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using infra::session::ErrNotLoggedIn;
using testing::FieldErrors;

class CommissionPresetControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!s_.Open(testing::Engine::SQLite)) FAIL();
        // The service is no fake here: the range error expected in the last test comes from it.
        c_ = NewCommissionPresetController(
            service::NewCommissionPresetService(repository::NewCommissionPresetRepository(s_.tdb.db, base::SystemClock())), s_.guard,
            s_.validator);
        // Account 1 is a manager: the tests write presets under it without adding an account.
        s_.LogIn(1);
    }

    testing::ControllerStack s_;
    std::shared_ptr<CommissionPresetController> c_;
};

TEST_F(CommissionPresetControllerTest, OnlyManagersGetInAndTheCheckComesBeforeTheRequest) {
    // The one valid preset. The list at the end must still hold just this one, which shows that
    // the refused calls wrote nothing.
    ASSERT_TRUE(c_->Create({model::CommissionPresetType("fixed"), 500}));
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    // Every request here is also invalid: the refusal of the account wins.
    EXPECT_TRUE(c_->List().error().SameIdentity(ErrManagerOnly));
    EXPECT_TRUE(c_->Create({model::CommissionPresetType("percent"), 0}).error().SameIdentity(ErrManagerOnly));
    EXPECT_TRUE(c_->Update({0, 0}).error().SameIdentity(ErrManagerOnly));
    EXPECT_TRUE(c_->Delete(0).error().SameIdentity(ErrManagerOnly));
    // With no session the error is a different one, so the page can tell a missing login from a
    // missing right.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(c_->List().error().Is(ErrNotLoggedIn));

    s_.LogIn(s_.AddAccount("manager1", "manager"));
    auto list = c_->List();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(nlohmann::json((*list)[0])["type"], "fixed");
}

TEST_F(CommissionPresetControllerTest, RequestsAreCheckedByTheirLabels) {
    // Both faults come back in one answer, in the order of the fields. A value of 0 counts as
    // missing under the required rule.
    EXPECT_EQ(FieldErrors(c_->Create({model::CommissionPresetType("percent"), 0})),
              (std::vector<FieldError>{{"type", "预设类型必须是[fixed ratio]中的一个"}, {"value", "预设值为必填字段"}}));
    EXPECT_EQ(FieldErrors(c_->Update({0, 5})), (std::vector<FieldError>{{"id", "预设为必填字段"}}));
    auto zero = c_->Delete(0);
    ASSERT_FALSE(zero);
    EXPECT_TRUE(zero.error().SameIdentity(ErrCommissionPresetIDRequired));
    // A negative value passes the request and meets the service's range.
    EXPECT_TRUE(c_->Create({model::CommissionPresetType("ratio"), -3}).error().SameIdentity(service::ErrRatioPresetRange));
}

}  // namespace
}  // namespace tellam::controller
