// The business figures of the connector reader over real rows, on both
// engines: the store profile, the shop's and one member's summary and the
// item ranking, as their tools publish them.
#include <gtest/gtest.h>

#include <map>

#include "base/clock.h"
#include "infra/connector/figures_tools.h"
#include "infra/validator/encode.h"
#include "model/dates.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_service.h"
#include "service/report/business_summary_service.h"
#include "service/store/store_service.h"
#include "testing/bill_rows.h"
#include "testing/connector_answers.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

namespace connector = infra::connector;
using json = nlohmann::json;
using namespace std::chrono_literals;

using testing::Published;

// Builds the reader over real repositories and services on a migrated database, with two members
// inserted for each test. The rows of the day are written only by the tests that call WriteDay, so
// the others start without bills or recharges.
class ConnectorReaderFiguresTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a usable database the reader stays null, which is why each test repeats this
        // check before touching it.
        if (!Ready()) return;
        const auto& clock = base::SystemClock();
        auto memberRepo = repository::NewMemberRepository(tdb_.db, clock);
        auto bills = repository::NewBillRepository(tdb_.db, clock);
        // Only the member, store and summary services are filled in. The ledger lists need others,
        // so they cannot be tested from this fixture as it stands.
        ConnectorServices s;
        s.members = NewMemberService(memberRepo, repository::NewMemberLevelRepository(tdb_.db, clock), bills, clock);
        s.store = NewStoreService(repository::NewStoreRepository(tdb_.db, clock));
        s.summary = NewBusinessSummaryService(bills, repository::NewRechargeRepository(tdb_.db, clock),
                                              repository::NewWithdrawalRepository(tdb_.db, clock),
                                              repository::NewTradeRepository(tdb_.db), memberRepo);
        // Copied out before the services are moved into the reader below; after the move they
        // could not be taken from here.
        members_ = s.members;
        store_ = s.store;
        reader_ = NewConnectorReader(std::move(s), clock);
        a_ = testing::InsertMember(*tdb_.db, "13912345678", 0, "张三");
        b_ = testing::InsertMember(*tdb_.db, "13800000002", 0, "李四");
    }

    // The day of the edge the summary must keep apart: a cash recharge of
    // 10000 and a bill of 3000 paid from the balance, a count-card use, a
    // walk-in bill in cash and a bill cancelled later; and one recharge of
    // the other member the day after.
    void WriteDay() {
        auto& db = *tdb_.db;
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on and fails on its own expected figures.
        ASSERT_NE(testing::InsertRecharge(db, a_, 10000, day_ + 9h), 0u);
        ASSERT_NE(testing::InsertPaidBill(db, a_, 3000, 0, day_ + 10h).ID, 0u);
        // The 2 and the 1500 make the 3000 that the tests expect as the card deduction.
        ASSERT_NE(testing::InsertCardBill(db, a_, 77, 2, 1500, day_ + 11h).ID, 0u);
        // Member 0 is a walk-in. The whole 2000 is paid in money rather than from a balance, so it
        // counts as cash income although its channel is wechat.
        ASSERT_NE(testing::InsertPaidBill(db, 0, 2000, 2000, day_ + 12h, "wechat").ID, 0u);
        const auto canceled = testing::InsertPaidBill(db, a_, 1000, 0, day_ + 13h);
        // Only the status is changed, straight in the table. No service runs, so the cancellation
        // writes no refund and no trade of its own.
        ASSERT_TRUE(db.Exec("UPDATE `bills` SET `status` = 'canceled' WHERE `id` = ?", {canceled.ID}));
        ASSERT_NE(testing::InsertRecharge(db, b_, 5000, day_ + 24h + 9h), 0u);
    }

    std::shared_ptr<MemberService> members_;
    std::shared_ptr<StoreService> store_;
    std::shared_ptr<ConnectorReader> reader_;
    uint64_t a_ = 0, b_ = 0;
    // Local midnight, so the hours added in WriteDay land on the intended calendar day, and adding
    // 24h reaches the next one.
    const model::TimePoint day_ = model::LocalMidnight(2024, 6, 12);
    const base::Context ctx_ = base::Context::Background();
};

TEST_P(ConnectorReaderFiguresTest, TheShopsSummaryCopiesBothMeasuresWithoutAddingThem) {
    if (!Ready()) return;
    WriteDay();
    // The end is the midnight that opens 14 June, and that day still counts: the window has three
    // days.
    auto s = reader_->GetBusinessSummary(ctx_, day_, day_ + 48h);
    ASSERT_TRUE(s) << s.error().Text();
    const json j = Published(*s, connector::GetBusinessSummaryTool());
    EXPECT_EQ(j["startDate"], "2024-06-12");
    EXPECT_EQ(j["endDate"], "2024-06-14");
    // The first member's recharge, the walk-in bill and the other member's recharge. The bill paid
    // from the balance brings in no new money and is left out.
    EXPECT_EQ(j["cashIncomeCents"], 10000 + 2000 + 5000);
    EXPECT_EQ(j["cashExpenseCents"], 0);
    EXPECT_EQ(j["cashNetCents"], 17000);
    // Each day of the window has a row, even one without movement. 12 June is 10000 + 2000, 13
    // June the 5000 recharge, 14 June zero.
    EXPECT_EQ(j["dailyCash"], json::parse(R"([{"date": "2024-06-12", "cashDeltaCents": 12000},
        {"date": "2024-06-13", "cashDeltaCents": 5000}, {"date": "2024-06-14", "cashDeltaCents": 0}])"));
    // The balance bill, the card use and the walk-in bill. The cancelled one is left out here and
    // shows only in the cancelled figures.
    EXPECT_EQ(j["billCount"], 3);
    EXPECT_EQ(j["cardBillCount"], 1);
    EXPECT_EQ(j["cardDeductCents"], 3000);
    EXPECT_EQ(j["balancePayCents"], 3000);
    EXPECT_EQ(j["cashPayCents"], 2000);
    EXPECT_EQ(j["balancePayBills"], 1);
    // Balance bill, card use and walk-in bill, 8000 in all. Only the walk-in's 2000 is also in the
    // cash income of 17000, so adding the two measures would count it twice.
    EXPECT_EQ(j["consumeAmountCents"], 3000 + 3000 + 2000);
    EXPECT_EQ(j["canceledBillCount"], 1);
    EXPECT_EQ(j["canceledBillAmountCents"], 1000);
    EXPECT_EQ(j["rechargeCount"], 2);
    EXPECT_EQ(j["rechargeAmountCents"], 15000);
    // The count-card use carries a card delta: no cash row of its own.
    std::map<std::string, json> byType;
    for (const auto& r : j["cashByAction"]) byType[r["type"]] = r;
    // Asked with contains, because indexing the map would insert the missing key.
    EXPECT_FALSE(byType.contains("times_card_consume"));
    EXPECT_EQ(byType["recharge"], json({{"type", "recharge"}, {"cashDeltaCents", 15000}, {"count", 2}}));
    bool wechat = false;
    // Any matching row will do, as the order of the channel rows is not part of what is tested.
    for (const auto& r : j["cashByChannel"]) wechat = wechat || (r["payChannel"] == "wechat" && r["cashDeltaCents"] == 2000);
    EXPECT_TRUE(wechat) << j["cashByChannel"].dump();
}

TEST_P(ConnectorReaderFiguresTest, AnEmptyWindowAnswersZerosAndEmptyLists) {
    if (!Ready()) return;
    // First and last are the same day, so the window is one day long and not of zero length. That
    // is why one daily row with zero is expected below.
    auto s = reader_->GetBusinessSummary(ctx_, day_, day_);
    ASSERT_TRUE(s) << s.error().Text();
    const json j = Published(*s, connector::GetBusinessSummaryTool());
    EXPECT_EQ(j["cashByAction"], json::array());
    EXPECT_EQ(j["cashByChannel"], json::array());
    EXPECT_EQ(j["dailyCash"], json::parse(R"([{"date": "2024-06-12", "cashDeltaCents": 0}])"));
    auto items = reader_->GetItemSalesStats(ctx_, day_, day_, 20);
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST_P(ConnectorReaderFiguresTest, TheMemberSummaryIsTheMembersShareWithItsNameAndPhone) {
    if (!Ready()) return;
    WriteDay();
    auto s = reader_->GetMemberPeriodSummary(ctx_, a_, day_, day_ + 48h);
    ASSERT_TRUE(s) << s.error().Text();
    const json j = Published(*s, connector::GetMemberPeriodSummaryTool());
    EXPECT_EQ(j["memberId"], a_);
    EXPECT_EQ(j["memberNickname"], "张三");
    EXPECT_EQ(j["memberPhone"], "13912345678");
    // Only the member's own recharge: the walk-in's 2000 and the other member's 5000 must not leak
    // in. The consumption is the balance bill plus the card use, 3000 + 3000.
    EXPECT_EQ(j["cashIncomeCents"], 10000);
    EXPECT_EQ(j["consumeAmountCents"], 6000);
    EXPECT_EQ(j["cashPayCents"], 0);
    EXPECT_EQ(j["rechargeCount"], 1);
    EXPECT_EQ(j["canceledBillCount"], 1);

    testing::DeleteMember(*tdb_.db, b_);
    // No member at all, a deleted one and an id never given out must all end in the same error.
    // The typed zero gives the list a single element type.
    for (uint64_t id : {uint64_t{0}, b_, a_ + 1000}) {
        auto gone = reader_->GetMemberPeriodSummary(ctx_, id, day_, day_);
        ASSERT_FALSE(gone) << id;
        EXPECT_TRUE(gone.error().Is(connector::ErrMemberNotFound)) << id << ": " << gone.error().Text();
    }
}

TEST_P(ConnectorReaderFiguresTest, TheRankingGroupsBySoldNameAndKeepsToTheLimit) {
    if (!Ready()) return;
    auto line = [](std::string name, int64_t price, int64_t qty) {
        model::BillItem l;
        l.ItemName = std::move(name);
        l.UnitPrice = price;
        l.Quantity = qty;
        l.PriceType = model::PriceType(model::PriceType::kNormal);
        return l;
    };
    testing::SeedBill first;
    // The total fits the lines: 2 × 1000 + 1 × 3000. No member is set, so the rows of this bill
    // expect a member count of 0.
    first.TotalAmount = first.PaidAmount = first.CashPay = 5000;
    first.CreatedAt = day_ + 9h;
    first.Items = {line("洗车", 1000, 2), line("打蜡", 3000, 1)};
    ASSERT_NE(testing::InsertBill(*tdb_.db, first).ID, 0u);
    // The same item sold again under the name it was renamed to.
    testing::SeedBill second = first;
    // The copy keeps the time of the first bill, so both fall on the same day. With a member set,
    // the item's member count becomes 1.
    second.MemberID = a_;
    second.TotalAmount = second.PaidAmount = second.CashPay = 1000;
    second.Items = {line("精洗", 1000, 1)};
    ASSERT_NE(testing::InsertBill(*tdb_.db, second).ID, 0u);
    // Three names and a limit of 3, so nothing is cut off. The order expected is by amount, 3000,
    // 2000, 1000, and not by quantity, which would put the item sold twice first.
    auto rows = reader_->GetItemSalesStats(ctx_, day_, day_, 3);
    ASSERT_TRUE(rows) << rows.error().Text();
    // The reader returns bare rows; the two dates around them are added here so that the whole
    // answer can be published.
    connector::ItemSalesStatsOutput out{"2024-06-12", "2024-06-12", *rows};
    const json j = Published(out, connector::GetItemSalesStatsTool());
    EXPECT_EQ(j["items"], json::parse(R"([
        {"itemName": "打蜡", "quantity": 1, "amountCents": 3000, "billCount": 1, "memberCount": 0},
        {"itemName": "洗车", "quantity": 2, "amountCents": 2000, "billCount": 1, "memberCount": 0},
        {"itemName": "精洗", "quantity": 1, "amountCents": 1000, "billCount": 1, "memberCount": 1}])"));
    // A limit of 1 must keep the largest amount, not just some row.
    auto top = reader_->GetItemSalesStats(ctx_, day_, day_, 1);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), 1u);
    EXPECT_EQ(top->front().ItemName, "打蜡");
}

TEST_P(ConnectorReaderFiguresTest, TheStoreIsItsProfileAndAMissingRowIsNamedAsSuch) {
    if (!Ready()) return;
    ASSERT_TRUE(store_->Update({"禾岚洗车", "人民路 1 号", "0571-1234567", "周一休息"}));
    auto s = reader_->GetStore(ctx_);
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(json(infra::validator::Encode(*s)), json({{"name", "禾岚洗车"}, {"address", "人民路 1 号"},
                                                  {"phone", "0571-1234567"}, {"remark", "周一休息"}}));
    // Removes the row behind the service's back, so the next read meets a shop without a profile.
    ASSERT_TRUE(tdb_.db->Exec("DELETE FROM `stores`"));
    auto gone = reader_->GetStore(ctx_);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().Is(connector::ErrStoreNotFound)) << gone.error().Text();
}

// The TEST_P cases run only through this instantiation, once for each engine.
TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderFiguresTest);

}  // namespace
}  // namespace tellam::service
