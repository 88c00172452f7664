// The ledger queries of the connector reader over real rows on both engines:
// what each list selects, how its rows read to an AI client, the member
// check, and that a page's relations cost no statement per row.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/dates.h"
#include "model/withdrawal.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/trade/trade_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/bill/bill_service.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_service.h"
#include "service/recharge/recharge_service.h"
#include "service/trade/trade_service.h"
#include "service/withdrawal/withdrawal_service.h"
#include "testing/bill_rows.h"
#include "testing/counting_db.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/recharge_list_rows.h"
#include "testing/recharge_rows.h"

namespace tellam::service {
namespace {

namespace connector = infra::connector;
using model::TimePoint;
using std::chrono::hours;
using std::chrono::minutes;

// The reader's methods leave the context unused, so one background context serves all the tests.
const base::Context kCtx = base::Context::Background();

// A local time in March 2026, counted from midnight: March(2, 23, 30) is half past eleven at night
// on the 2nd. The day filters are tested against such times at the edges of a day.
TimePoint March(int day, int hour, int minute = 0) {
    return model::LocalMidnight(2026, 3, day) + hours(hour) + minutes(minute);
}

// The reader works through a counting wrapper around the database, while the rows are written to
// the database directly. Only the statements caused by the reader are therefore counted. The
// seeded ids are kept in the fields, so the tests can name the rows they expect.
class ConnectorReaderLedgerTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        counted_ = std::make_shared<testing::CountingDB>(tdb_.db);
        const base::Clock& clock = base::SystemClock();
        auto levels = repository::NewMemberLevelRepository(counted_, clock);
        auto memberRepo = repository::NewMemberRepository(counted_, clock);
        auto billRepo = repository::NewBillRepository(counted_, clock);
        ConnectorServices s;
        s.members = NewMemberService(memberRepo, levels, billRepo, clock);
        // The tests only list bills, so the collaborators that listing does not need are null. A
        // test that creates or cancels a bill through this service would have to supply them.
        s.bills = NewBillService(billRepo, memberRepo, nullptr, nullptr, nullptr, nullptr, nullptr, clock);
        s.trades = NewTradeService(repository::NewTradeRepository(counted_));
        // Only the recharge repository is set, for the same reason: recharges are listed here,
        // never made through the service.
        RechargeService::Deps rd;
        rd.recharges = repository::NewRechargeRepository(counted_, clock);
        s.recharges = NewRechargeService(std::move(rd), clock);
        s.withdrawals = NewWithdrawalService(repository::NewWithdrawalRepository(counted_, clock), memberRepo);
        reader_ = NewConnectorReader(std::move(s), clock);
        // Runs last in the setup. A failed ASSERT inside it ends only Seed, not the setup or the
        // test.
        Seed();
    }

    // An account named only by its user name.
    uint64_t InsertNamelessAccount() {
        // The nickname is left empty on purpose, so the answers have to fall back to the user
        // name.
        model::Admin a;
        a.Username = "cashier2";
        a.Password = "x";
        a.Role = model::Role(model::Role::kCashier);
        // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that
        // returns a value. The insert fills in the id returned below.
        EXPECT_TRUE(model::Insert(db(), a, March(1, 8)));
        return a.ID;
    }

    // Writes the withdrawal row alone: no trade is recorded and the member's balance is not
    // touched. The test of the trade type filter relies on finding no trade for it.
    uint64_t InsertWithdrawal(uint64_t member, int64_t deduct, int64_t cash, std::string channel, TimePoint at,
                              uint64_t admin) {
        model::Withdrawal w;
        w.MemberID = member;
        w.DeductAmt = deduct;
        w.CashAmt = cash;
        w.PayChannel = model::PayChannel(std::move(channel));
        // A fixed starting balance. A deduction of 3000 leaves 17000, the figure expected when the
        // row is read back.
        w.PreBalance = 20000;
        w.PostBalance = 20000 - deduct;
        w.Remark = "退卡";
        w.AdminID = admin;
        w.CreatedAt = at;
        EXPECT_TRUE(model::Insert(db(), w, at));
        return w.ID;
    }

    // Two members with money, a member's bills of three kinds, a walk-in
    // bill, recharges with and without a pack, and a withdrawal.
    void Seed() {
        zhang_ = testing::InsertMember(db(), "13912345678", 0, "张三");
        li_ = testing::InsertMember(db(), "13800002222", 0, "李四");
        cashier_ = InsertNamelessAccount();
        rechargeZhang_ = testing::InsertRecharge(db(), zhang_, 50000, March(1, 9));
        // Blanks the channel in the table, as the insert helper is not given one. The row must
        // later read as cash.
        ASSERT_TRUE(db().Exec("UPDATE `recharges` SET `pay_channel` = '' WHERE `id` = ?", {rechargeZhang_}));
        testing::InsertRecharge(db(), li_, 30000, March(1, 9, 30));

        testing::SeedBill paid;
        paid.MemberID = zhang_;
        // Matches the lines below: 1 × 2000 + 2 × 500. The cash part is not set, so the whole
        // amount comes from the balance.
        paid.TotalAmount = paid.PaidAmount = 3000;
        paid.CreatedAt = March(2, 10);
        model::BillItem wash, wax;
        wash.ItemName = "洗车";
        wash.UnitPrice = 2000;
        wash.PriceType = model::PriceType(model::PriceType::kMember);
        wash.Quantity = 1;
        wax.ItemName = "打蜡";
        wax.UnitPrice = 500;
        wax.PriceType = model::PriceType(model::PriceType::kNormal);
        wax.Quantity = 2;
        // Only this line has a source text; the other keeps it empty, so both cases are read back.
        wax.SourceDesc = "1号桌 30分钟";
        paid.Items = {wash, wax};
        balanceBill_ = testing::InsertBill(db(), paid).ID;

        testing::SeedBill card;
        card.MemberID = zhang_;
        // The paid amount is not set and stays 0: the 3000 is covered by the card and must show
        // only as a card deduction.
        card.TotalAmount = 3000;
        card.TimesCardID = 9;
        card.TimesCardDesc = "肩颈10次 #9 · 10次·1个月卡 2026-03-01~2026-04-01";
        card.CreatedAt = March(2, 23, 30);  // late on the day: an end date of 3-2 still holds it
        cardBill_ = testing::InsertBill(db(), card).ID;

        // Exactly midnight, the first moment of the 3rd. A filter ending on the 2nd must leave
        // this bill out, and one starting on the 3rd must take it in.
        walkInBill_ = testing::InsertPaidBill(db(), 0, 5000, 5000, March(3, 0), "").ID;
        // One row for two fallbacks: the empty channel reads as cash, and the account without a
        // nickname reads as its user name.
        ASSERT_TRUE(db().Exec("UPDATE `bills` SET `pay_channel` = '', `admin_id` = ? WHERE `id` = ?",
                              {cashier_, walkInBill_}));

        canceledBill_ = testing::InsertPaidBill(db(), li_, 1000, 0, March(3, 12)).ID;
        // Set in the table directly, so no refund or reversing trade appears beside the bill.
        ASSERT_TRUE(db().Exec("UPDATE `bills` SET `status` = 'canceled', `cancel_remark` = '点错了' WHERE `id` = ?",
                              {canceledBill_}));

        const uint64_t pack = testing::InsertPack(db(), "充500送50", 50000, 5000);
        // A recharge with every optional part filled: a pack, a gift, a remark and the account
        // that cancelled it. The two plain recharges above cover the missing parts.
        packRecharge_ = testing::InsertRecharge(db(), testing::RechargeSpec()
                                                          .Member(li_)
                                                          .Pack(pack)
                                                          .Amounts(50000, 5000)
                                                          .Channel("wechat")
                                                          .Status("canceled")
                                                          .CancelledBy(cashier_)
                                                          .Remark("老客户")
                                                          .At(March(4, 9)));
        withdrawal_ = InsertWithdrawal(li_, 3000, 2500, "bank", March(4, 15), cashier_);
        // Each test starts with the counter at zero.
        counted_->Reset();
    }

    // The database without the counter, for writing rows only.
    platform::sql::DB& db() { return *tdb_.db; }

    std::shared_ptr<testing::CountingDB> counted_;
    std::shared_ptr<ConnectorReader> reader_;
    uint64_t zhang_ = 0, li_ = 0, cashier_ = 0;
    uint64_t rechargeZhang_ = 0, packRecharge_ = 0, withdrawal_ = 0;
    uint64_t balanceBill_ = 0, cardBill_ = 0, walkInBill_ = 0, canceledBill_ = 0;
};

// Keeps the order of the page, so comparing ids checks the sorting as well as the selection.
std::vector<uint64_t> IdsOf(const auto& items) {
    std::vector<uint64_t> ids;
    for (const auto& i : items) ids.push_back(i.ID);
    return ids;
}

TEST_P(ConnectorReaderLedgerTest, BillsReadAsTheClientSeesThem) {
    if (!Ready()) return;
    // An empty query: no filter, and paging brought to its default, which holds all four bills.
    auto page = reader_->ListBills(kCtx, {});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 4);
    // Newest first: noon on the 3rd, midnight on the 3rd, 23:30 on the 2nd, then 10:00 on the 2nd.
    // The indexes used below depend on this order.
    EXPECT_EQ(IdsOf(page->Items), (std::vector<uint64_t>{canceledBill_, walkInBill_, cardBill_, balanceBill_}));
    // Fatal, unlike the check before it, because the lines below index into the page.
    ASSERT_EQ(page->Items.size(), 4u);

    const auto& walkIn = page->Items[1];
    EXPECT_EQ(walkIn.MemberID, 0u);
    EXPECT_EQ(walkIn.MemberNickname, "");
    EXPECT_EQ(walkIn.MemberPhone, "");
    EXPECT_EQ(walkIn.PayChannel, "cash");  // stored empty
    EXPECT_EQ(walkIn.AdminName, "cashier2");  // no nickname: the user name
    EXPECT_EQ(walkIn.CashPayCents, 5000);
    EXPECT_EQ(walkIn.BalancePayCents, 0);

    const auto& card = page->Items[2];
    EXPECT_EQ(card.PaidAmountCents, 0);
    EXPECT_EQ(card.CardDeductAmtCents, 3000);
    // The seeded description goes on with the card's terms and dates; only the part before them is
    // the name.
    EXPECT_EQ(card.TimesCardName, "肩颈10次 #9");

    const auto& paid = page->Items[3];
    EXPECT_EQ(paid.MemberNickname, "张三");
    EXPECT_EQ(paid.MemberPhone, "13912345678");  // in full: the connector answers managers only
    EXPECT_EQ(paid.AdminName, "管理员");
    EXPECT_EQ(paid.Status, "normal");
    EXPECT_EQ(paid.CashPayCents, 0);
    EXPECT_EQ(paid.BalancePayCents, paid.PaidAmountCents);
    EXPECT_EQ(paid.TimesCardName, "");
    ASSERT_EQ(paid.Items.size(), 2u);
    EXPECT_EQ(paid.Items[0].ItemName, "洗车");
    EXPECT_EQ(paid.Items[0].PriceType, "member");
    EXPECT_EQ(paid.Items[0].SourceDesc, "");
    EXPECT_EQ(paid.Items[1].ItemName, "打蜡");
    EXPECT_EQ(paid.Items[1].UnitPriceCents, 500);
    EXPECT_EQ(paid.Items[1].Quantity, 2);
    EXPECT_EQ(paid.Items[1].SourceDesc, "1号桌 30分钟");

    EXPECT_EQ(page->Items[0].CancelRemark, "点错了");
    EXPECT_EQ(page->Items[0].Status, "canceled");
}

TEST_P(ConnectorReaderLedgerTest, ListFiltersSelectByMemberStatusTypeKeywordAndWholeDays) {
    if (!Ready()) return;
    using Ids = std::vector<uint64_t>;
    // A failed list yields no ids instead of being read, so the comparison after it fails cleanly
    // and the other filters are still tried.
    auto bills = [&](connector::GlobalRecordQuery q) {
        auto page = reader_->ListBills(kCtx, q);
        EXPECT_TRUE(page) << page.error().Text();
        return page ? IdsOf(page->Items) : Ids{};
    };
    connector::GlobalRecordQuery q;
    q.MemberID = zhang_;
    EXPECT_EQ(bills(q), (Ids{cardBill_, balanceBill_}));
    // Each filter starts from a fresh query, so it is tested alone and nothing carries over from
    // the one before.
    q = {};
    q.Status = "canceled";
    EXPECT_EQ(bills(q), (Ids{canceledBill_}));
    q = {};
    q.EndDate = "2026-03-02";  // the whole end day
    // The card bill at 23:30 on the 2nd is in; the walk-in bill half an hour later is out.
    EXPECT_EQ(bills(q), (Ids{cardBill_, balanceBill_}));
    q = {};
    q.StartDate = "2026-03-03";
    EXPECT_EQ(bills(q), (Ids{canceledBill_, walkInBill_}));
    q = {};
    q.Keyword = "打蜡";  // a line's item name
    EXPECT_EQ(bills(q), (Ids{balanceBill_}));
    q = {};
    q.Keyword = "1380000";  // part of a phone
    EXPECT_EQ(bills(q), (Ids{canceledBill_}));

    // Filled by position: member, page, page size, status, type, first day, last day. Equal dates
    // select that one whole day, and the status applies together with them.
    auto member = reader_->ListMemberBills(kCtx, {zhang_, 1, 20, "normal", "", "2026-03-02", "2026-03-02"});
    ASSERT_TRUE(member) << member.error().Text();
    EXPECT_EQ(IdsOf(member->Items), (Ids{cardBill_, balanceBill_}));

    connector::GlobalRecordQuery t;
    t.Type = "withdrawal";
    auto none = reader_->ListTrades(kCtx, t);  // the seeded withdrawal has no trade row
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Total, 0);
    t.Type = "card_open";  // accepted, and nothing here writes it
    auto cardOpen = reader_->ListTrades(kCtx, t);
    ASSERT_TRUE(cardOpen);
    EXPECT_EQ(cardOpen->Total, 0);
    EXPECT_TRUE(cardOpen->Items.empty());
    // Only the card bill has a trade of this type; the bill paid from the balance is recorded
    // under another.
    t.Type = "times_card_consume";
    auto consumed = reader_->ListTrades(kCtx, t);
    ASSERT_TRUE(consumed);
    ASSERT_EQ(consumed->Items.size(), 1u);
    EXPECT_EQ(consumed->Items[0].BillID, cardBill_);
    EXPECT_EQ(consumed->Items[0].CardName, "肩颈10次 #9");

    connector::GlobalRecordQuery r;
    // Matches the member's nickname, and so finds both of that member's recharges, the cancelled
    // one included.
    r.Keyword = "李";
    auto recharges = reader_->ListRecharges(kCtx, r);
    ASSERT_TRUE(recharges);
    EXPECT_EQ(recharges->Total, 2);
    r = {};
    r.Status = "canceled";
    recharges = reader_->ListRecharges(kCtx, r);
    ASSERT_TRUE(recharges);
    EXPECT_EQ(IdsOf(recharges->Items), (Ids{packRecharge_}));
}

TEST_P(ConnectorReaderLedgerTest, RechargesTradesAndWithdrawalsReadAsTheClientSeesThem) {
    if (!Ready()) return;
    auto recharges = reader_->ListMemberRecharges(kCtx, {li_, 1, 20, "", "", "", ""});
    ASSERT_TRUE(recharges) << recharges.error().Text();
    // Newest first: the pack recharge of the 4th comes before the plain one of the 1st.
    ASSERT_EQ(recharges->Items.size(), 2u);
    const auto& pack = recharges->Items[0];
    EXPECT_EQ(pack.ID, packRecharge_);
    EXPECT_NE(pack.PackID, 0u);
    EXPECT_EQ(pack.PackName, "充500送50");
    EXPECT_EQ(pack.RechargeAmtCents, 50000);
    EXPECT_EQ(pack.GiftAmtCents, 5000);
    EXPECT_EQ(pack.PayChannel, "wechat");
    EXPECT_EQ(pack.CancelAdminName, "cashier2");
    EXPECT_EQ(pack.Remark, "老客户");
    EXPECT_EQ(pack.MemberNickname, "李四");
    EXPECT_EQ(recharges->Items[1].CancelAdminName, "");

    auto custom = reader_->ListMemberRecharges(kCtx, {zhang_, 1, 20, "", "", "", ""});
    ASSERT_TRUE(custom);
    ASSERT_EQ(custom->Items.size(), 1u);
    // Without a pack the id is 0 and the name empty; neither may be filled from some other row.
    EXPECT_EQ(custom->Items[0].PackID, 0u);
    EXPECT_EQ(custom->Items[0].PackName, "");
    EXPECT_EQ(custom->Items[0].PayChannel, "cash");  // stored empty

    auto trades = reader_->ListMemberTrades(kCtx, {zhang_, 1, 20, "", "", "", ""});
    ASSERT_TRUE(trades) << trades.error().Text();
    // Newest first: the card use, the bill paid from the balance, then the recharge. The fatal
    // check guards the indexes below.
    ASSERT_EQ(trades->Items.size(), 3u);
    const auto& recharge = trades->Items[2];
    EXPECT_EQ(recharge.Type, "recharge");
    EXPECT_EQ(recharge.BillID, std::nullopt);
    EXPECT_EQ(recharge.RechargeAmtCents, 50000);
    // A recharge without a gift reads as 0, while the consumption below has no value at all. The
    // client can tell the two apart.
    EXPECT_EQ(recharge.GiftAmtCents, 0);
    EXPECT_EQ(recharge.BalanceDeltaCents, 50000);
    EXPECT_EQ(recharge.CardName, "");
    const auto& consume = trades->Items[1];
    EXPECT_EQ(consume.Type, "consume");
    EXPECT_EQ(consume.BillID, balanceBill_);
    EXPECT_EQ(consume.RechargeAmtCents, std::nullopt);
    EXPECT_EQ(consume.GiftAmtCents, std::nullopt);
    // Negative, as the money leaves the balance.
    EXPECT_EQ(consume.BalanceDeltaCents, -3000);
    EXPECT_EQ(consume.MemberNickname, "张三");
    EXPECT_EQ(consume.AdminName, "管理员");

    auto withdrawals = reader_->ListWithdrawals(kCtx, {});
    ASSERT_TRUE(withdrawals) << withdrawals.error().Text();
    ASSERT_EQ(withdrawals->Items.size(), 1u);
    const auto& w = withdrawals->Items[0];
    EXPECT_EQ(w.ID, withdrawal_);
    EXPECT_EQ(w.DeductAmtCents, 3000);
    EXPECT_EQ(w.CashAmtCents, 2500);
    EXPECT_EQ(w.PayChannel, "bank");
    EXPECT_EQ(w.PostBalanceCents, 17000);
    EXPECT_EQ(w.MemberPhone, "13800002222");
    EXPECT_EQ(w.AdminName, "cashier2");
}

TEST_P(ConnectorReaderLedgerTest, PagingHoldsToItsBoundsAndAPagePastTheLastIsEmpty) {
    if (!Ready()) return;
    connector::GlobalRecordQuery q;
    // Four bills in pages of three: the second page holds only the oldest one.
    q.Page = 2;
    q.PageSize = 3;
    auto second = reader_->ListBills(kCtx, q);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Total, 4);
    EXPECT_EQ(IdsOf(second->Items), std::vector<uint64_t>{balanceBill_});
    q.Page = 9;
    auto past = reader_->ListBills(kCtx, q);
    ASSERT_TRUE(past);
    // The total stays right although the page is empty, so a client can see that it went too far.
    EXPECT_EQ(past->Total, 4);
    EXPECT_TRUE(past->Items.empty());
    q.Page = INT64_MAX;  // an offset past any number: still past the end, never back at the start
    // The offset would be (INT64_MAX - 1) × 50, which does not fit in 64 bits. If it wrapped
    // round, the list could start again from its first rows.
    auto far = reader_->ListTrades(kCtx, {0, "", q.Page, 50, "", "", "", ""});
    ASSERT_TRUE(far) << far.error().Text();
    EXPECT_GT(far->Total, 0);
    EXPECT_TRUE(far->Items.empty());
    q.Page = -1;
    q.PageSize = 0;  // the first page of 20
    auto defaults = reader_->ListBills(kCtx, q);
    ASSERT_TRUE(defaults);
    // Had the size of 0 been taken literally, no row would come back.
    EXPECT_EQ(defaults->Items.size(), 4u);
}

TEST_P(ConnectorReaderLedgerTest, EveryListNamesAMemberThatIsGoneAlike) {
    if (!Ready()) return;
    testing::DeleteMember(db(), li_);
    // Takes any of the result types, as the lists return different pages but share the error.
    auto gone = [](const auto& r) { return !r && r.error().Is(connector::ErrMemberNotFound); };
    // A deleted member and an id never given out must look the same to the client in all seven
    // lists.
    for (uint64_t id : {li_, li_ + 1000}) {
        const connector::RecordQuery m{id, 1, 20, "", "", "", ""};
        connector::GlobalRecordQuery g;
        g.MemberID = id;
        EXPECT_TRUE(gone(reader_->ListMemberBills(kCtx, m))) << id;
        EXPECT_TRUE(gone(reader_->ListMemberRecharges(kCtx, m))) << id;
        EXPECT_TRUE(gone(reader_->ListMemberTrades(kCtx, m))) << id;
        EXPECT_TRUE(gone(reader_->ListBills(kCtx, g))) << id;
        EXPECT_TRUE(gone(reader_->ListRecharges(kCtx, g))) << id;
        EXPECT_TRUE(gone(reader_->ListTrades(kCtx, g))) << id;
        EXPECT_TRUE(gone(reader_->ListWithdrawals(kCtx, g))) << id;
    }
    // Id 0 is an error for a member's list, although the shop-wide lists read it as no member
    // filter.
    EXPECT_TRUE(gone(reader_->ListMemberBills(kCtx, {0, 1, 20, "", "", "", ""})));
    // The whole shop still lists a deleted member's rows, without the member.
    auto all = reader_->ListWithdrawals(kCtx, {});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->Items.size(), 1u);
    // The id comes from the withdrawal itself and survives; the nickname comes from the member,
    // which is no longer loaded.
    EXPECT_EQ(all->Items[0].MemberID, li_);
    EXPECT_EQ(all->Items[0].MemberNickname, "");
}

// Guards against loading relations row by row: the number of statements must not depend on the
// page size.
TEST_P(ConnectorReaderLedgerTest, APageOfFiftyCostsTheStatementsOfAPageOfFive) {
    if (!Ready()) return;
    // Sixty rows of each ledger over twenty members, each bill with two lines.
    std::vector<uint64_t> members;
    // The numbers 1000 to 1019 after the fixed digits give each member a phone of their own.
    for (int i = 0; i < 20; ++i) members.push_back(testing::InsertMember(db(), "1370000" + std::to_string(1000 + i)));
    const uint64_t pack = testing::InsertPack(db(), "充100", 10000, 0);
    // Sixty rounds leave at least sixty rows in each ledger, enough to fill the page of fifty.
    for (int i = 0; i < 60; ++i) {
        // Goes round the twenty members, so neighbouring rows belong to different ones. A separate
        // query for each member would show up in the count.
        const uint64_t m = members[i % members.size()];
        const TimePoint at = March(5, 8) + minutes(i);
        testing::InsertRecharge(db(), m, 1000, at);
        // With a pack and alternating accounts, so these relations also have something to load on
        // every page.
        testing::InsertRecharge(db(), testing::RechargeSpec().Member(m).Pack(pack).By(i % 2 ? cashier_ : 1).At(at));
        testing::SeedBill b;
        b.MemberID = m;
        b.TotalAmount = b.PaidAmount = b.CashPay = 800;
        b.CreatedAt = at;
        model::BillItem line;
        line.ItemName = "洗车";
        line.UnitPrice = 400;
        line.Quantity = 1;
        // Two lines for each bill, so that loading the lines is part of what is measured.
        b.Items = {line, line};
        ASSERT_NE(testing::InsertBill(db(), b).ID, 0u);
        InsertWithdrawal(m, 100, 100, "cash", at, i % 2 ? cashier_ : 1);
    }

    struct Case {
        const char* list;
        // The lists return different page types; reducing each read to a Status lets one loop run
        // them all.
        std::function<Status(int64_t pageSize)> read;
    };
    auto shop = [](int64_t size) {
        connector::GlobalRecordQuery q;
        // The page number is left alone and ends up as the first page.
        q.PageSize = size;
        return q;
    };
    auto rows = [](const auto& page, int64_t size) -> Status {
        if (!page) return Fail(page.error());
        // The page must really be full. With fewer rows than asked for, equal counts would prove
        // nothing.
        if (static_cast<int64_t>(page->Items.size()) != size) return Fail("short page");
        return Ok();
    };
    const std::vector<Case> cases = {
        {"bills", [&](int64_t n) { return rows(reader_->ListBills(kCtx, shop(n)), n); }},
        {"recharges", [&](int64_t n) { return rows(reader_->ListRecharges(kCtx, shop(n)), n); }},
        {"trades", [&](int64_t n) { return rows(reader_->ListTrades(kCtx, shop(n)), n); }},
        {"withdrawals", [&](int64_t n) { return rows(reader_->ListWithdrawals(kCtx, shop(n)), n); }},
    };
    for (const Case& c : cases) {
        // Reset before each read, so neither the rows written above nor the previous list is
        // counted.
        counted_->Reset();
        ASSERT_TRUE(c.read(5)) << c.list;
        const int64_t small = counted_->Statements();
        EXPECT_GE(small, 2) << c.list << ": the count and the page at least";
        counted_->Reset();
        ASSERT_TRUE(c.read(50)) << c.list;
        const int64_t large = counted_->Statements();
        // Loading a single relation row by row would add 45 statements here, one for each of the
        // 50 - 5 further rows.
        EXPECT_EQ(large, small) << c.list;
        if (large != small) {
            // The counter was reset before the larger read, so the texts printed are those of that
            // read alone and show which statement repeats.
            for (const auto& text : counted_->Texts()) ADD_FAILURE() << c.list << ": " << text;
        }
    }
}

// Runs every case above once on each engine; TEST_P cases do not run without being instantiated.
TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderLedgerTest);

}  // namespace
}  // namespace tellam::service
