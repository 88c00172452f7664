/*
 * Runs the points controller over the real service and repository on a test database, once for
 * each engine the suite is instantiated with. Each test starts with one member holding 20 points
 * and nobody logged in, logs an account in where it needs one, and then checks three things
 * together: the answer or error, the points stored, and the "points-changed" events emitted.
 */
#include "controller/points/points_controller.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "model/admin.h"
#include "model/point_record.h"
#include "model/record_store.h"
#include "platform/shell/service_table.h"
#include "repository/points/point_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/member_rows.h"

namespace tellam::controller {
namespace {

using base::FieldError;

// The field errors of a failed call; none for success.
template <class T>
std::vector<FieldError> FieldErrors(const Result<T>& r) {
    // Turns success into an empty list, so a table of cases can compare passed and refused
    // requests in the same way.
    return r ? std::vector<FieldError>{} : testing::FieldErrors(r.error());
}

// Counts units, not bytes: "积" takes three bytes in UTF-8, so 255 of them are 765 bytes and still
// pass a limit of 255 characters.
std::string Repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

class PointsControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        // A skip reason means this engine is not available here and the test is skipped; a failure
        // to open without a reason fails the test.
        if (!stack_.Open(GetParam())) {
            if (!stack_.tdb.skipReason.empty()) GTEST_SKIP() << stack_.tdb.skipReason;
            FAIL() << "no database";
        }
        points_ = NewPointsController(service::NewPointsService(repository::NewPointRepository(stack_.tdb.db, base::SystemClock())),
                                      stack_.guard, stack_.validator, stack_.events);
        // The expected balances below are all counted from these 20 points.
        member_ = testing::InsertMember(*stack_.tdb.db, "13800000021", 20);
    }
    size_t Changes() const { return stack_.Emitted("points-changed").size(); }

    testing::ControllerStack stack_;
    std::shared_ptr<PointsController> points_;
    uint64_t member_ = 0;
};

TEST_P(PointsControllerTest, EveryMethodNeedsALogin) {
    EXPECT_EQ(points_->List({}).error().Text(), "未登录");
    EXPECT_EQ(points_->Add({member_, 5, "补录"}).error().Text(), "未登录");
    EXPECT_EQ(points_->Deduct({member_, 5, "兑换"}).error().Text(), "未登录");
    // The refused calls must leave the stored balance alone, not just answer with an error.
    EXPECT_EQ(testing::StoredPoints(*stack_.tdb.db, member_), 20);
    EXPECT_EQ(Changes(), 0u);
}

TEST_P(PointsControllerTest, DeductingMoreThanTheBalanceGoesNegativeAndAnnouncesTheChange) {
    const uint64_t cashier = stack_.AddAccount("cashier1", "cashier");
    stack_.LogIn(cashier);

    auto r = points_->Deduct({member_, 50, "  兑换礼品  "});
    ASSERT_TRUE(r) << r.error().Text();
    // The balance before and after: 20 - 50 = -30. The points are not held at zero.
    EXPECT_EQ(*r, (PointDeductResponse{20, -30}));
    auto events = stack_.Emitted("points-changed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, true);

    // Adding starts from the negative balance: -30 + 40 = 10.
    EXPECT_EQ(points_->Add({member_, 40, "补录"}).value(), (PointAddResponse{-30, 10}));
    EXPECT_EQ(Changes(), 2u);

    // Both zeros are replaced by the defaults, page 1 and 10 rows.
    auto list = points_->List({0, 0, member_, model::PointType(""), "", ""}).value();
    ASSERT_EQ(list.Total, 2);
    // The newest row comes first, so index 1 is the deduction and index 0 the later addition.
    const auto& deducted = list.List.at(1);
    EXPECT_EQ(deducted.Type, "deduct");
    EXPECT_EQ(deducted.Delta, -50);
    EXPECT_EQ(deducted.Reason, "兑换礼品");
    EXPECT_EQ(deducted.AdminID, cashier) << "the logged-in account is the operator";
    EXPECT_EQ(deducted.Admin, (PointAdminResponse{cashier, "cashier1", ""}));
}

TEST_P(PointsControllerTest, RequestsAreCheckedAfterTheReasonIsTrimmed) {
    stack_.LogIn(1);
    struct Case {
        const char* name;
        PointAddRequest req;
        std::vector<FieldError> add, deduct;
    };
    // Each request is used for both methods, whose messages differ in the field's label. The blank
    // reason includes the ideographic space U+3000, which the trimming must remove as well.
    const std::vector<Case> cases{
        {"upper bounds pass", {member_, 1000000, Repeat("积", 255)}, {}, {}},
        {"too many points", {member_, 1000001, "r"},
         {{"points", "添加积分必须小于或等于1,000,000"}}, {{"points", "扣除积分必须小于或等于1,000,000"}}},
        {"no points", {member_, 0, "r"}, {{"points", "添加积分为必填字段"}}, {{"points", "扣除积分为必填字段"}}},
        {"negative points", {member_, -1, "r"},
         {{"points", "添加积分最小只能为1"}}, {{"points", "扣除积分最小只能为1"}}},
        {"reason too long", {member_, 1, Repeat("积", 256)},
         {{"reason", "添加原因长度不能超过255个字符"}}, {{"reason", "扣除原因长度不能超过255个字符"}}},
        {"blank reason", {member_, 1, " \t\u3000"},
         {{"reason", "添加原因为必填字段"}}, {{"reason", "扣除原因为必填字段"}}},
        {"no member", {0, 1, "r"}, {{"memberId", "会员为必填字段"}}, {{"memberId", "会员为必填字段"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldErrors(points_->Add(c.req)), c.add) << c.name;
        EXPECT_EQ(FieldErrors(points_->Deduct({c.req.MemberID, c.req.Points, c.req.Reason})), c.deduct) << c.name;
    }
    // The first case passes twice, once for Add and once for Deduct; the other cases fail in both.
    EXPECT_EQ(Changes(), 2u) << "only the requests that passed changed anything";
    // The one valid pair cancels out: 20 + 1,000,000 - 1,000,000 = 20.
    EXPECT_EQ(testing::StoredPoints(*stack_.tdb.db, member_), 20);
}

TEST_P(PointsControllerTest, AGoneMemberIsNotFoundAndNothingIsAnnounced) {
    stack_.LogIn(1);
    testing::DeleteMember(*stack_.tdb.db, member_);
    EXPECT_EQ(points_->Add({member_, 5, "补录"}).error().Text(), "会员不存在");
    // An id that was never inserted gets the same answer as the deleted member above.
    EXPECT_EQ(points_->Deduct({member_ + 100, 5, "兑换"}).error().Text(), "会员不存在");
    EXPECT_EQ(Changes(), 0u);
    EXPECT_EQ(model::Count<model::PointRecord>(*stack_.tdb.db).value(), 0);
}

TEST_P(PointsControllerTest, TheListFillsItsDefaultsAndShowsAGoneAccountAsZeroValues) {
    const uint64_t clerk = stack_.AddAccount("clerk1", "cashier");
    stack_.LogIn(clerk);
    // Eleven rows are one more than the default page holds, so the total and the number of rows
    // returned must differ.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(points_->Add({member_, 1, "补录"}));
    stack_.LogIn(1);
    // The operator is deleted after the rows were written: they keep the id in `adminId`, while
    // `admin` comes back with zero values.
    ASSERT_TRUE(model::SoftDeleteByID<model::Admin>(*stack_.tdb.db, clerk, base::SystemClock().Now()));

    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindPoints(points_)));
    // Calling through the service table also covers the bound names, the decoding of the JSON
    // argument and the JSON field names of the answer.
    auto call = [&](const char* method, nlohmann::json args) { return table.Call("Points", method, args, {}, nullptr); };
    auto list = call("List", nlohmann::json::array({nlohmann::json::object()}));
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ((*list)["total"], 11);
    ASSERT_EQ((*list)["list"].size(), 10u) << "ten rows when no page size is asked for";
    const auto& row = (*list)["list"][0];
    EXPECT_EQ(row["rechargeId"], nullptr);
    // The newest row carries the balance after the last addition: 20 + 11 = 31.
    EXPECT_EQ(row["pointsPost"], 31);
    EXPECT_EQ(row["adminId"], clerk);
    EXPECT_EQ(row["admin"], (nlohmann::ordered_json{{"id", 0}, {"username", ""}, {"nickname", ""}}));

    const std::vector<std::pair<nlohmann::json, std::vector<FieldError>>> refused{
        {{{"pageSize", 101}}, {{"pageSize", "每页条数必须小于或等于100"}}},
        {{{"type", "gift"}}, {{"type", "类型必须是[award award_revoke deduct manual_add]中的一个"}}},
        {{{"startDate", "2024-5-1"}}, {{"startDate", "起始日期的格式必须是YYYY-MM-DD"}}},
    };
    for (const auto& [req, errors] : refused) {
        // Decoding must succeed here, so that the error compared below comes from the controller's
        // check.
        auto decoded = infra::validator::Decode<PointListRequest>(req);
        ASSERT_TRUE(decoded) << req.dump();
        EXPECT_EQ(FieldErrors(points_->List(*decoded)), errors) << req.dump();
    }
    auto byDay = points_->List({{1, 5, member_, model::PointType("manual_add"), "2020-01-01", "2099-12-31"}});
    ASSERT_TRUE(byDay) << byDay.error().Text();
    // The total counts all matching rows, the list just the five of the first page.
    EXPECT_EQ(byDay->Total, 11);
    EXPECT_EQ(byDay->List.size(), 5u);
}

// A TEST_P suite runs no test until it is instantiated with its parameters, here the engines.
TL_INSTANTIATE_FOR_ENGINES(PointsControllerTest);

}  // namespace
}  // namespace tellam::controller
