/*
 * Runs both commission checks over accounts whose stored role and session role agree or differ, on
 * each engine the suite is set up for. The accounts are put into their final stored state first;
 * then each case writes a session with a chosen role and asks both functions. They must give the
 * same answer, and it must follow the stored account.
 */
#include "controller/commission_access.h"

#include <gtest/gtest.h>

#include "testing/controller_stack.h"

namespace tellam::controller {
namespace {

using testing::Engine;

class CommissionAccessTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
    }

    // Account `id` logged in with the session claiming `claimedRole`, whatever the stored role.
    void LogInClaiming(uint64_t id, const std::string& claimedRole) {
        // The id and names come from the stored row, so the role is the one part of the session
        // that can disagree with it.
        auto a = s_.admins->GetByID(id).value();
        Ignore(s_.session->Set({a.ID, a.Username, a.Nickname, claimedRole, std::chrono::system_clock::now()}),
               "测试只需内存中的会话");
    }

    testing::ControllerStack s_;
};

TEST_P(CommissionAccessTest, OnlyAccountOneAndManagersAsStoredPass) {
    const uint64_t manager = s_.AddAccount("manager1", "manager");
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    const uint64_t demoted = s_.AddAccount("manager2", "manager");
    ASSERT_TRUE(s_.admins->UpdateRole(demoted, model::Role(model::Role::kCashier), 1));
    const uint64_t inactive = s_.AddAccount("manager3", "manager");
    ASSERT_TRUE(s_.admins->UpdateStatus(inactive, model::AdminStatus(model::AdminStatus::kInactive), 1));

    // SetUp logs nobody in, so this has to run before the first case fills the session.
    EXPECT_TRUE(requirePrepaidCommissionAccess(*s_.guard).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_FALSE(canViewCommission(*s_.guard));

    struct Case {
        uint64_t id;
        std::string claimed;  // the role the session file says
        bool allowed;
    };
    // Account 1 passes even when its session says cashier: it is the number that counts there, not
    // the role.
    const Case cases[] = {
        {1, "cashier", true},
        {manager, "manager", true},
        {cashier, "cashier", false},
        {cashier, "manager", false},  // a role edited into the session grants nothing
        {demoted, "manager", false},  // demoted after logging in
        {inactive, "manager", false},
    };
    for (const auto& c : cases) {
        LogInClaiming(c.id, c.claimed);
        auto st = requirePrepaidCommissionAccess(*s_.guard);
        EXPECT_EQ(st.has_value(), c.allowed) << c.id;
        // The exact error is checked for the plain cashier alone, since an inactive account can be
        // refused with an error of its own.
        if (!st && c.id == cashier) {
            EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << st.error().Text();
            EXPECT_EQ(st.error().Text(), "仅店长可使用该功能");
        }
        EXPECT_EQ(canViewCommission(*s_.guard), c.allowed) << c.id;
    }
}

TL_INSTANTIATE_FOR_ENGINES(CommissionAccessTest);

}  // namespace
}  // namespace tellam::controller
