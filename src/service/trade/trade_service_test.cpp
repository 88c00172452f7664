/*
 * Tests the ledger reads against a migrated database. The fixture builds the service on the real
 * repository, AddTrade inserts rows directly through the model layer, and the tests read them back
 * through the service.
 */
#include "service/trade/trade_service.h"

#include <gtest/gtest.h>

#include "model/dates.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;

class TradeServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is nothing to build the repository on, so trades_ stays
        // null.
        if (!Ready()) return;
        trades_ = NewTradeService(repository::NewTradeRepository(tdb_.db));
    }

    uint64_t AddTrade(std::string type, uint64_t member, model::TimePoint at) {
        model::Trade t;
        t.Type = model::TradeAction(type);
        t.MemberID = member;
        t.PayChannel = model::PayChannel("wechat");
        t.AdminID = 1;
        EXPECT_TRUE(model::Insert(*tdb_.db, t, at));
        return t.ID;
    }

    std::shared_ptr<TradeService> trades_;
};

TEST_P(TradeServiceTest, ListHandsEveryFilterToTheLedger) {
    const model::TimePoint day = model::LocalMidnight(2026, 3, 5);
    const uint64_t want = AddTrade("recharge", 7, day + 9h);
    // Each of these rows misses one filter: member 8, type consume, and 23:00 on 4 March. Losing
    // the member, type or date filter would raise Total above 1.
    AddTrade("recharge", 8, day + 9h);
    AddTrade("consume", 7, day + 9h);
    AddTrade("recharge", 7, day - 1h);

    TradeListRequest q;
    q.Type = model::TradeAction("recharge");
    q.PayChannel = model::PayChannel("wechat");
    q.MemberID = 7;
    // Start and end are the same day and the 09:00 row must match, so the end date has to reach
    // past its own midnight.
    q.StartDate = q.EndDate = "2026-03-05";
    auto page = trades_->List(q);
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 1);
    ASSERT_EQ(page->List.size(), 1u);
    EXPECT_EQ(page->List[0].ID, want);
}

TEST_P(TradeServiceTest, AMissingTradeIsReportedAsSuch) {
    const uint64_t id = AddTrade("consume", 0, model::LocalMidnight(2026, 3, 5));
    auto found = trades_->GetByID(id);
    ASSERT_TRUE(found) << found.error().Text();
    EXPECT_EQ(found->ID, id);

    auto missing = trades_->GetByID(id + 1);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().Is(ErrTradeNotFound));
    EXPECT_EQ(missing.error().Text(), "交易记录不存在");
}

TL_INSTANTIATE_FOR_ENGINES(TradeServiceTest);

}  // namespace
}  // namespace tellam::service
