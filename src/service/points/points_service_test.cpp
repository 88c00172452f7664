/*
 * Tests the rules of a manual change by themselves and then the service against a migrated
 * database. The first test needs no database and walks a table of cases around the limits. The
 * fixture builds a real repository on the test database, so the second test sees what was stored
 * and which error a deleted member gives.
 */
#include "service/points/points_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "model/point_record.h"
#include "model/record_store.h"
#include "service/member/member_service.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

// The unit is a string because a Chinese character takes several bytes and cannot be repeated as a
// single char.
std::string Repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

TEST(ValidateManualChange, PointsAboveZeroAndATrimmedReasonOfAtMost255Characters) {
    struct Case {
        int64_t points;
        std::string reason;
        std::optional<std::string> trimmed;  // nullopt: fails with `error`
        const Error* error;
    };
    // The limit is tested on both sides, 255 and 256 characters. U+3000, the ideographic space, is
    // trimmed like the ASCII blanks, and the case with 0 points and no reason pins the order of
    // the rules.
    const std::vector<Case> cases{
        {1, "  兑换礼品\t", "兑换礼品", nullptr},
        {1000000, Repeat("积", 255), Repeat("积", 255), nullptr},
        {1, "\u3000" + Repeat("a", 255) + " ", Repeat("a", 255), nullptr},
        {0, "原因", std::nullopt, &ErrPointsNotPositive},
        {-5, "原因", std::nullopt, &ErrPointsNotPositive},
        {0, "", std::nullopt, &ErrPointsNotPositive},
        {1, "", std::nullopt, &ErrPointsReasonRequired},
        {1, " \t\u3000 ", std::nullopt, &ErrPointsReasonRequired},
        {1, Repeat("积", 256), std::nullopt, &ErrPointsReasonTooLong},
    };
    for (const auto& c : cases) {
        auto r = validateManualChange(c.points, c.reason);
        if (c.trimmed) {
            ASSERT_TRUE(r) << c.points << " " << c.reason << ": " << r.error().Text();
            EXPECT_EQ(*r, *c.trimmed);
        } else {
            ASSERT_FALSE(r) << c.points << " " << c.reason;
            EXPECT_TRUE(r.error().Is(*c.error)) << r.error().Text();
        }
    }
}

class PointsServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Leaves points_ null when the base class reports no ready database.
        if (!Ready()) return;
        points_ = NewPointsService(repository::NewPointRepository(tdb_.db, base::SystemClock()));
    }
    std::shared_ptr<PointsService> points_;
};

TEST_P(PointsServiceTest, ChangesStoreTheTrimmedReasonAndAGoneMemberIsNotFound) {
    const uint64_t m = testing::InsertMember(*tdb_.db, "13800000011", 20);
    // Points may fall below zero: 20 - 50 = -30.
    EXPECT_EQ(points_->Deduct({m, 50, "  兑换礼品 "}, 1).value(), (PointDeductResponse{20, -30}));
    auto page = points_->List({1, 10, m, model::PointType(" deduct "), "", ""}).value();
    ASSERT_EQ(page.Total, 1);
    EXPECT_EQ(page.List.at(0).Reason, "兑换礼品");

    testing::DeleteMember(*tdb_.db, m);
    auto added = points_->Add({m, 10, "补录"}, 1);
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().Is(ErrMemberNotFound));
    EXPECT_EQ(added.error().Text(), "会员不存在");
    EXPECT_FALSE(points_->Deduct({m, 0, "补录"}, 1).error().Is(ErrMemberNotFound))
        << "the rules are checked before the member is looked for";
    // Still the one row of the first deduction: neither refused change left a record.
    EXPECT_EQ(model::Count<model::PointRecord>(*tdb_.db).value(), 1);
}

TL_INSTANTIATE_FOR_ENGINES(PointsServiceTest);

}  // namespace
}  // namespace tellam::service
