/*
 * Checks the recharge list on a migrated database: paging, filters, the keyword search and the
 * related records loaded into each row. The tests insert recharges directly with chosen times and
 * states, then read them back through the repository's `List`. Most compare the ids in order, so a
 * wrong filter and a wrong sort both show. Totals are checked apart from the rows, because they
 * count all matches and not just the page.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "repository/recharge/recharge_repository.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/recharge_list_rows.h"
#include "testing/recharge_rows.h"

namespace tellam::repository {
namespace {

using model::TimePoint;
using testing::InsertRecharge;
using namespace std::chrono_literals;

using IDList = std::vector<uint64_t>;

// A query of the first ten rows, and nothing else.
RechargeQuery FirstTen() {
    RechargeQuery q;
    q.PageSize = 10;
    return q;
}

class RechargeListTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = NewRechargeRepository(tdb_.db, base::SystemClock());
    }

    // A fresh spec for each row; its setters are chained, and what a test does not set keeps the
    // spec's defaults.
    static testing::RechargeSpec Spec() { return {}; }
    uint64_t Add(const testing::RechargeSpec& s) { return InsertRecharge(*tdb_.db, s); }

    IDList IDs(const RechargeQuery& q) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        IDList out;
        // A failed EXPECT does not stop the function, so the page is tested again before it is
        // read. The caller then gets an empty list.
        if (page)
            for (const auto& r : page->Rows) out.push_back(r.ID);
        return out;
    }

    std::shared_ptr<RechargeRepository> repo_;
};

TEST_P(RechargeListTest, PagesNewestFirstAndCountsAll) {
    TimePoint same = model::LocalMidnight(2026, 3, 2) + 9h;
    uint64_t older = Add(Spec().At(same - 1h));
    // Declarators in one statement are initialised from left to right, so the ids rise from `a` to
    // `c`. At the same instant the higher id comes first: c, b, a, and then the row an hour older.
    uint64_t a = Add(Spec().At(same)), b = Add(Spec().At(same)), c = Add(Spec().At(same));

    RechargeQuery q;
    q.PageSize = 2;
    EXPECT_EQ(IDs(q), (IDList{c, b}));
    q.Page = 2;
    EXPECT_EQ(IDs(q), (IDList{a, older}));
    q.Page = 0;  // below 1: the first page
    EXPECT_EQ(IDs(q), (IDList{c, b}));

    // Always paged: no page size, no rows, the total all the same.
    q.PageSize = 0;
    auto page = repo_->List(q);
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_TRUE(page->Rows.empty());
    EXPECT_EQ(page->Total, 4);
}

TEST_P(RechargeListTest, FiltersCombine) {
    uint64_t m1 = testing::InsertMember(*tdb_.db, "13800000001", 0, "甲");
    uint64_t m2 = testing::InsertMember(*tdb_.db, "13800000002", 0, "乙");
    TimePoint day = model::LocalMidnight(2024, 3, 31);
    // At 23:59 on the end date this row is still inside, because the range covers the whole of its
    // last day.
    uint64_t lastMinute = Add(Spec().Member(m1).At(day + 23h + 59min));
    uint64_t firstSecond = Add(Spec().Member(m1).At(model::LocalMidnight(2024, 3, 1)));
    Add(Spec().Member(m1).At(model::LocalMidnight(2024, 4, 1)));          // after the end day
    Add(Spec().Member(m1).At(model::LocalMidnight(2024, 3, 1) - 1s));     // before the start day
    uint64_t canceled = Add(Spec().Member(m1).Status("canceled").At(day + 1h));
    // Inside the date range but of another member, so the member filter alone must drop it.
    Add(Spec().Member(m2).At(day + 2h));

    RechargeQuery q;
    q.PageSize = 10;
    q.MemberID = m1;
    q.StartDate = "2024-03-01";
    q.EndDate = "2024-03-31";
    // Newest first: March 31 at 23:59, March 31 at 01:00, then March 1 at midnight. Each status
    // filter below splits these three without changing their order.
    EXPECT_EQ(IDs(q), (IDList{lastMinute, canceled, firstSecond}));
    q.Status = model::RechargeStatus(model::RechargeStatus::kCanceled);
    EXPECT_EQ(IDs(q), (IDList{canceled}));
    q.Status = model::RechargeStatus(model::RechargeStatus::kNormal);
    EXPECT_EQ(IDs(q), (IDList{lastMinute, firstSecond}));
    EXPECT_EQ(repo_->List(q)->Total, 2);
}

TEST_P(RechargeListTest, UnreadableDateFails) {
    for (const char* bad : {"2024-02-30", "2024/03/01", "yesterday"}) {
        RechargeQuery start, end;
        start.StartDate = bad;
        end.EndDate = bad;
        // The bad date is tried once as the start and once as the end, with the other end left
        // open, so each limit must report the error by itself.
        for (const auto& q : {start, end}) {
            auto got = repo_->List(q);
            ASSERT_FALSE(got) << bad;
            EXPECT_TRUE(got.error().Is(model::ErrInvalidDate)) << bad;
        }
    }
}

TEST_P(RechargeListTest, KeywordMatchesLiveMembersAsAPattern) {
    // One member matches "138" by phone, the next by nickname, and the third by neither. The
    // fourth has a matching phone but is deleted before the search.
    uint64_t byPhone = Add(Spec().Member(testing::InsertMember(*tdb_.db, "13812345678", 0, "张三")));
    uint64_t byName = Add(Spec().Member(testing::InsertMember(*tdb_.db, "15900000000", 0, "李138")));
    uint64_t other = Add(Spec().Member(testing::InsertMember(*tdb_.db, "15911111111", 0, "王五")));
    uint64_t goneMember = testing::InsertMember(*tdb_.db, "13800000009", 0, "赵六");
    uint64_t gone = Add(Spec().Member(goneMember));
    // The member is deleted after the recharge was written, so the recharge itself stays live and
    // drops out only through the keyword's member lookup.
    testing::DeleteMember(*tdb_.db, goneMember);

    RechargeQuery q;
    q.PageSize = 10;
    q.Keyword = "138";
    EXPECT_EQ(IDs(q), (IDList{byName, byPhone}));
    EXPECT_EQ(repo_->List(q)->Total, 2);
    // Without a keyword a deleted member's recharges are still listed.
    EXPECT_EQ(IDs(FirstTen()), (IDList{gone, other, byName, byPhone}));

    // "_" and "%" typed by the operator are wildcards.
    q.Keyword = "1_8";
    // The bound pattern becomes "%1_8%", where "_" stands for any one character, so "138" fits in
    // the phone and in the nickname.
    EXPECT_EQ(IDs(q), (IDList{byName, byPhone}));
    q.Keyword = "张%";
    EXPECT_EQ(IDs(q), (IDList{byPhone}));
    q.Keyword = "%";
    // A lone "%" matches each live member, yet the deleted member's recharge stays out: three rows
    // of four.
    EXPECT_EQ(IDs(q).size(), 3u);
}

TEST_P(RechargeListTest, RowsCarryTheirRelations) {
    uint64_t m = testing::InsertMember(*tdb_.db, "13800000001", 0, "张三");
    uint64_t pack = testing::InsertPack(*tdb_.db, "充200送20", 20000, 2000);
    uint64_t gonePack = testing::InsertPack(*tdb_.db, "旧套餐", 10000, 500);
    model::Admin cashier;
    cashier.Username = "cashier1";
    cashier.Nickname = "小李";
    cashier.Password = "not-a-hash";
    ASSERT_TRUE(model::Insert(*tdb_.db, cashier, base::SystemClock().Now()));

    // The two recharges use the cashier on opposite sides: here as the account that cancelled, in
    // the next one as the account that made the recharge. Mixed-up relations would therefore show.
    uint64_t withPack = Add(Spec().Member(m).Pack(pack).Status("canceled").CancelledBy(cashier.ID));
    uint64_t withGonePack = Add(Spec().Member(m).Pack(gonePack).By(cashier.ID));
    // The pack is deleted after its recharge was written, so the row still refers to a pack that
    // can no longer be loaded.
    ASSERT_TRUE(model::SoftDeleteByID<model::RechargePack>(*tdb_.db, gonePack, base::SystemClock().Now()));

    auto page = repo_->List(FirstTen());
    ASSERT_TRUE(page) << page.error().Text();
    ASSERT_EQ(page->Rows.size(), 2u);
    // The list is newest first, so the recharge inserted last is at index 0.
    const auto& second = page->Rows[0];
    const auto& first = page->Rows[1];
    ASSERT_EQ(first.ID, withPack);
    EXPECT_EQ(first.Member.Nickname, "张三");
    ASSERT_TRUE(first.Pack.has_value());
    EXPECT_EQ(first.Pack->Name, "充200送20");
    EXPECT_EQ(first.Admin.Username, "admin");
    EXPECT_EQ(first.CancelAdmin.Nickname, "小李");
    ASSERT_EQ(second.ID, withGonePack);
    EXPECT_FALSE(second.Pack.has_value()) << "a deleted pack stays empty";
    // The row keeps the pack's id even though the pack itself is not loaded.
    EXPECT_EQ(second.PackID, gonePack);
    EXPECT_EQ(second.Admin.Username, "cashier1");
    // Nobody cancelled this recharge, so the account is a blank record with id 0.
    EXPECT_EQ(second.CancelAdmin.ID, 0u);
}

TEST_P(RechargeListTest, DeletedRechargesAreNeverSeen) {
    uint64_t kept = Add(Spec());
    uint64_t gone = Add(Spec());
    ASSERT_TRUE(model::SoftDeleteByID<model::Recharge>(*tdb_.db, gone, base::SystemClock().Now()));
    RechargeQuery q;
    q.PageSize = 10;
    EXPECT_EQ(IDs(q), (IDList{kept}));
    EXPECT_EQ(repo_->List(q)->Total, 1);
}

TL_INSTANTIATE_FOR_ENGINES(RechargeListTest);

}  // namespace
}  // namespace tellam::repository
