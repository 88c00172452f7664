// The member overview over a real shop on both engines: more rows than the
// overview shows in each ledger, a neighbour whose rows must stay out, and
// a read that fails part of the way.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "infra/connector/json_schema.h"
#include "infra/connector/member_tools.h"
#include "model/dates.h"
#include "model/point_record.h"
#include "model/record_store.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/bill/bill_service.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_service.h"
#include "service/points/points_service.h"
#include "service/recharge/recharge_service.h"
#include "service/timescard/times_card_service.h"
#include "service/trade/trade_service.h"
#include "testing/bill_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/times_card_rows.h"

namespace tellam::service {
namespace {

namespace connector = infra::connector;
using model::TimePoint;
using std::chrono::hours;
using Ids = std::vector<uint64_t>;

const base::Context kCtx = base::Context::Background();

// Ten hours past local midnight, so a larger day is always a later moment. The newest-first order
// the tests expect rests on that.
TimePoint March(int day) { return model::LocalMidnight(2026, 3, day) + hours(10); }

// Wires a reader from real services and repositories over a migrated database, then seeds two
// members whose ids the tests compare with. GoogleTest builds a new fixture object for each test,
// so a test may delete a member or drop a table without upsetting the next one.
class ConnectorReaderOverviewTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Returning here does not keep the test body from running, which is why each test asks
        // Ready() again.
        if (!Ready()) return;
        auto& db = tdb_.db;
        const base::Clock& clock = base::SystemClock();
        TimesCardService::Deps d;
        d.cards = repository::NewTimesCardRepository(db, clock);
        d.templates = repository::NewTimesCardTemplateRepository(db, clock);
        d.bills = repository::NewBillRepository(db, clock);
        d.items = repository::NewConsumeItemRepository(db, clock);
        d.members = repository::NewMemberRepository(db, clock);
        d.employees = repository::NewEmployeeRepository(db, clock);
        ConnectorServices s;
        s.members =
            NewMemberService(d.members, repository::NewMemberLevelRepository(db, clock), d.bills, clock);
        // The overview only reads bills, and it gets by without the five collaborators left null
        // here.
        s.bills = NewBillService(d.bills, d.members, nullptr, nullptr, nullptr, nullptr, nullptr, clock);
        s.trades = NewTradeService(repository::NewTradeRepository(db));
        RechargeService::Deps rd;
        rd.recharges = repository::NewRechargeRepository(db, clock);
        s.recharges = NewRechargeService(std::move(rd), clock);
        s.points = NewPointsService(repository::NewPointRepository(db, clock));
        // d is moved from here, so this has to stay below the services that take d.members and
        // d.bills out of it.
        s.times = NewTimesCardService(std::move(d), clock);
        reader_ = NewConnectorReader(std::move(s), clock);
        Seed();
    }

    // Six bills, one recharge, six point records and a count card of Wang;
    // a bill and a recharge of Zhao.
    void Seed() {
        // ASSERT_TRUE returns from the function it stands in, so Seed has to return void.
        auto& db = *tdb_.db;
        wang_ = testing::InsertMember(db, "13900000001", 0, "王五");
        zhao_ = testing::InsertMember(db, "13900000002", 0, "赵六");
        // bills_[0] is dated day 1 and bills_[5] day 6, so a higher index is a newer bill. Six
        // rows are one more than the overview lists.
        for (int day = 1; day <= 6; ++day)
            bills_.push_back(testing::InsertPaidBill(db, wang_, 1000, 1000, March(day)).ID);
        // Day 7 is later than Wang's last bill, which makes the recharge the newest of the trades.
        recharge_ = testing::InsertRecharge(db, wang_, 50000, March(7));
        for (int day = 1; day <= 6; ++day) {
            model::PointRecord r;
            r.MemberID = wang_;
            r.Type = model::PointType("manual_add");
            r.Delta = day;
            r.Reason = "补录";
            r.AdminID = 1;
            ASSERT_TRUE(model::Insert(db, r, March(day)));
            // The id is read only after the insert, which is what gives the record one.
            points_.push_back(r.ID);
        }
        testing::TimesCardRow card;
        card.Of(wang_).Uses(10).From(model::LocalMidnight(2026, 3, 1));
        card_ = testing::InsertTimesCard(db, card);
        // Zhao's rows are dated after all of Wang's. A read that forgot to filter by member would
        // put them at the top of Wang's lists and raise the counts.
        testing::InsertPaidBill(db, zhao_, 500, 500, March(8));
        testing::InsertRecharge(db, zhao_, 100, March(8));
    }

    std::shared_ptr<ConnectorReader> reader_;
    uint64_t wang_ = 0, zhao_ = 0, recharge_ = 0, card_ = 0;
    Ids bills_, points_;
};

// Keeps the order of the rows, so comparing the result with an Ids value checks the sorting as
// well as which rows came back.
template <class Rows>
Ids IdsOf(const Rows& rows) {
    Ids out;
    for (const auto& r : rows) out.push_back(r.ID);
    return out;
}

// Wang has six bills and six point records, so the lists must stop at five while the counts still
// cover everything.
TEST_P(ConnectorReaderOverviewTest, GivesTheMemberItsCardsAllCountsAndTheFiveNewestOfEachLedger) {
    if (!Ready()) return;
    auto o = reader_->GetMemberOverview(kCtx, wang_);
    ASSERT_TRUE(o) << o.error().Text();
    EXPECT_EQ(o->Member.Nickname, "王五");
    // The balance equals the one recharge of 50000. The six paid bills of 1000 leave it as it is.
    EXPECT_EQ(o->Member.BalanceCents, 50000);
    EXPECT_EQ(IdsOf(o->TimesCards), Ids{card_});
    // In the order bills, recharges, trades, points: 6 bills and 1 recharge make 7 trades, beside
    // 6 point records. The limit of five does not touch the counts.
    EXPECT_EQ(o->Counts, (connector::RecordCountsOutput{6, 1, 7, 6}))
        << "every bill and the recharge are trades too";
    // The bill of day 1, bills_[0], is the one that drops out.
    EXPECT_EQ(IdsOf(o->RecentBills), (Ids{bills_[5], bills_[4], bills_[3], bills_[2], bills_[1]}));
    ASSERT_EQ(o->RecentRecharges.size(), 1u);
    EXPECT_EQ(o->RecentRecharges[0].ID, recharge_);
    // Of the seven trades the list holds the recharge of day 7 and the bills of days 6 to 3. The
    // bills of days 1 and 2 fall off.
    ASSERT_EQ(o->RecentTrades.size(), 5u);
    EXPECT_EQ(o->RecentTrades[0].Type, "recharge") << "newest first";
    EXPECT_EQ(o->RecentTrades[0].RechargeAmtCents, std::optional<int64_t>(50000));
    EXPECT_EQ(o->RecentTrades[1].BillID, std::optional<uint64_t>(bills_[5]));
    EXPECT_EQ(IdsOf(o->RecentPoints), (Ids{points_[5], points_[4], points_[3], points_[2], points_[1]}));
    // Encodes the real answer as JSON and holds it against the output schema the tool declares, so
    // a field changed on one side only shows up here. The result is empty when the answer fits,
    // and *bad is read only when the check fails.
    const auto bad = connector::SchemaViolation(connector::GetMemberOverviewTool().outputSchema,
                                                nlohmann::json(infra::validator::Encode(*o)));
    EXPECT_FALSE(bad) << *bad;
}

// Goes from a sparse but complete answer to a missing member and then a failing read. The last two
// must differ in their error.
TEST_P(ConnectorReaderOverviewTest, AMissingMemberOrAFailedReadGivesNoOverviewAtAll) {
    if (!Ready()) return;
    auto empty = reader_->GetMemberOverview(kCtx, zhao_);
    ASSERT_TRUE(empty) << empty.error().Text();
    // A member without cards or points is still a full answer, with empty lists and zero counts.
    EXPECT_TRUE(empty->TimesCards.empty());
    EXPECT_EQ(empty->Counts, (connector::RecordCountsOutput{1, 1, 2, 0}));

    testing::DeleteMember(*tdb_.db, zhao_);
    // The same id gave an overview just above, so only the deletion can account for the error.
    auto gone = reader_->GetMemberOverview(kCtx, zhao_);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().Is(connector::ErrMemberNotFound)) << gone.error().Text();

    // The points are the last of the six reads.
    ASSERT_TRUE(tdb_.db->Exec("DROP TABLE `point_records`"));
    // Wang still exists and the reads before the points can succeed. The whole call must fail all
    // the same, and not with the error that means there is no such member.
    auto broken = reader_->GetMemberOverview(kCtx, wang_);
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().Is(connector::ErrMemberNotFound)) << broken.error().Text();
}

// TEST_P bodies run only once the suite is instantiated, so without this line none of the tests
// above would run.
TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderOverviewTest);

}  // namespace
}  // namespace tellam::service
