/*
 * Drives the controller through a SQLite-backed stack, with recorded fake windows and a clock
 * fixed at 15:00 on 31 March 2026. The tests follow a call through its stages: access first, then
 * the request's rules, then the service's errors, and last the window request itself. Login state
 * lives in the stack, so a test changes who is calling by logging in again on the same controller.
 */
#include "controller/report/commission_stats_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "service/staff/employee_service.h"
#include "testing/commission_stats_deps.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using model::LocalMidnight;
using namespace std::chrono_literals;

// Each test gets a new stack with one employee inserted and nobody logged in.
class CommissionStatsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test meets the null controller.
        if (!stack_.Open(testing::Engine::SQLite)) GTEST_SKIP() << stack_.tdb.skipReason;
        stats_ = NewCommissionStats(testing::CommissionStatsDepsOn(stack_, windows_, clock_));
        model::Employee e;
        e.Name = "阿一";
        ASSERT_TRUE(model::Insert(*stack_.tdb.db, e, base::SystemClock().Now()));
        // Insert fills in the ID, and the tests build their requests and expected titles from it.
        employee_ = e.ID;
    }

    testing::ControllerStack stack_;
    // The controller's deps hold the clock as a raw pointer. Declared before stats_, it is
    // destroyed after it.
    base::FakeClock clock_{LocalMidnight(2026, 3, 31) + 15h};
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<CommissionStatsController> stats_;
    uint64_t employee_ = 0;
};

using testing::Outcome;

TEST_F(CommissionStatsControllerTest, OnlyManagersGetIn) {
    // Every method, with a request that would also fail validation: the
    // access check comes first.
    auto calls = [&]() {
        // Slashes instead of dashes break the date rule. If validation ran before the access
        // check, the loops below would see a validation error in place of the access error.
        const std::string bad = "2026/03/01";
        // The list is built anew on each call of the lambda, so the same requests run under
        // whichever login is current.
        return std::vector<std::pair<const char*, Status>>{
            {"Summary", Outcome(stats_->Summary({bad, "", false}))},
            {"PendingPage", Outcome(stats_->PendingPage({bad, "", 0, 101, false}))},
            {"EmployeeDetail", Outcome(stats_->EmployeeDetail({0, bad, "", 0, 0}))},
            {"EmployeeDetailAll", Outcome(stats_->EmployeeDetailAll({0, bad, ""}))},
            {"OpenEmployeeWindow", stats_->OpenEmployeeWindow({0, bad, ""})},
        };
    };
    // No login has happened yet at this point.
    for (const auto& [name, st] : calls()) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(infra::session::ErrNotLoggedIn)) << name << ": " << st.error().Text();
    }
    stack_.LogIn(stack_.AddAccount("cashier1", "cashier"));
    for (const auto& [name, st] : calls()) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << name << ": " << st.error().Text();
    }
    // Covers both refused rounds: neither the anonymous nor the cashier call reached the window
    // pool.
    EXPECT_TRUE(windows_->requests.empty());
    // A manager and account 1 get as far as the request's own rules.
    for (uint64_t id : {stack_.AddAccount("boss", "manager"), uint64_t{1}}) {
        stack_.LogIn(id);
        for (const auto& [name, st] : calls()) {
            ASSERT_FALSE(st) << name;
            // A validation error is the proof of admission here, because it can only come after
            // the access check has passed.
            EXPECT_NE(st.error().As<base::ValidationError>(), nullptr) << name << ": " << st.error().Text();
        }
    }
}

TEST_F(CommissionStatsControllerTest, RequestsAreCheckedByTheirRules) {
    stack_.LogIn(1);
    // Only the page size is reported: 101 is one above the limit, while page 0 passes.
    EXPECT_EQ(testing::FieldErrors(Outcome(stats_->PendingPage({"", "", 0, 101, false}))),
              (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"}}));
    // Page and page size of 0 count as not given, and empty dates are accepted too.
    auto ok = stats_->PendingPage({"", "", 0, 0, false});
    ASSERT_TRUE(ok) << ok.error().Text();
    // Three fields fail at once and are reported in the order of the record. 2026-02-30 has the
    // right shape but is no calendar day, and page -1 fails where the page size of 0 does not.
    EXPECT_EQ(testing::FieldErrors(Outcome(stats_->EmployeeDetail({0, "2026-02-30", "", -1, 0}))),
              (std::vector<FieldError>{{"employeeId", "员工为必填字段"},
                                       {"startDate", "起始日期的格式必须是YYYY-MM-DD"},
                                       {"page", "页码最小只能为1"}}));
    // Both dates are valid alone; only their order is wrong.
    auto reversed = stats_->Summary({"2026-03-02", "2026-03-01", false});
    ASSERT_FALSE(reversed);
    EXPECT_EQ(reversed.error().Text(), "开始日期不能晚于结束日期");
}

TEST_F(CommissionStatsControllerTest, EmployeeWindowOpensOncePerEmployeeWithItsRange) {
    stack_.LogIn(1);
    ASSERT_TRUE(stats_->OpenEmployeeWindow({employee_, "", ""}));
    ASSERT_TRUE(stats_->OpenEmployeeWindow({employee_, "2026-01-01", ""}));
    // The third call runs against a soft-deleted employee, and its title below still carries the
    // name: deleted staff keep their commission detail.
    ASSERT_TRUE(model::SoftDeleteByID<model::Employee>(*stack_.tdb.db, employee_, base::SystemClock().Now()));
    ASSERT_TRUE(stats_->OpenEmployeeWindow({employee_, "", "2026-03-01"}));
    const std::string id = std::to_string(employee_);
    WindowRequest want;
    want.Kind = "employee-commission-" + id;
    want.Title = "员工提成明细 · #" + id + " 阿一";
    want.Width = 900;
    want.Height = 720;
    want.MinWidth = 720;
    want.MinHeight = 600;
    want.SizeKey = "employee-commission";
    std::vector<std::string> routes;
    // The fake records each request, so three calls for one employee give three entries. What
    // makes them one window is the kind, which is equal in all of them.
    ASSERT_EQ(windows_->requests.size(), 3u);
    for (auto r : windows_->requests) {
        routes.push_back(r.Route);
        // The route is the only part that differs, so it is collected and cleared before the rest
        // is compared with one expected request.
        r.Route.clear();
        EXPECT_EQ(testing::Fields(r), testing::Fields(want));
    }
    EXPECT_EQ(routes, (std::vector<std::string>{"/employee-commission/" + id,
                                                "/employee-commission/" + id + "?startDate=2026-01-01&endDate=",
                                                "/employee-commission/" + id + "?startDate=&endDate=2026-03-01"}));
}

TEST_F(CommissionStatsControllerTest, EmployeeWindowOpensNothingOnAFailure) {
    stack_.LogIn(1);
    auto unknown = stats_->OpenEmployeeWindow({employee_ + 100, "", ""});
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error().Is(service::ErrEmployeeNotFound));
    // From 2024-01-01 to 2026-01-01 is 731 days, as 2024 is a leap year, well over the limit of
    // 366.
    auto tooLong = stats_->OpenEmployeeWindow({employee_, "2024-01-01", "2026-01-01"});
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().Text(), "统计范围最长 366 天");
    // The request is now a good one, so the missing application is the only cause left.
    windows_->ready = false;
    auto early = stats_->OpenEmployeeWindow({employee_, "", ""});
    ASSERT_FALSE(early);
    EXPECT_TRUE(early.error().Is(ErrAppNotReady));
    // Checked once at the end for all three failures.
    EXPECT_TRUE(windows_->requests.empty());
}

}  // namespace
}  // namespace tellam::controller
