/*
 * Writes one fixed day of trades into a database and checks that the cash, balance, dashboard and
 * business reports draw the same figures from it. The fixture repeats this for each engine: it
 * opens the stack, builds the repositories, services and controllers on it, writes the ledger,
 * then sets the clock to 18:00 and logs in. Answers passed through Same() are also kept for the
 * whole program, so a later engine is compared with the first one. The expected numbers all follow
 * from WriteLedger(), so a change there moves totals in several tests.
 */
#include "controller/report/report_controllers.h"

#include <gtest/gtest.h>

#include <map>

#include "base/clock.h"
#include "base/validation_error.h"
#include "infra/validator/encode.h"
#include "model/record_store.h"
#include "repository/bill/bill_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/member/member_service.h"
#include "service/report/business_summary_service.h"
#include "testing/controller_stack.h"
#include "testing/member_rows.h"

namespace tellam::controller {
namespace {

using model::TimePoint;
using service::BalanceStatsMemberPageRequest;
using service::CashStatsMemberPageRequest;
using service::CashStatsRequest;
using namespace std::chrono_literals;

// The day of the ledger, and the answers of the first engine that ran, to
// hold the second one against.
const TimePoint kDay = model::LocalMidnight(2026, 3, 10);
// A function-local static is built on first use and lasts until the program ends, so it outlives
// the fixture, which is made anew for each test.
std::map<std::string, nlohmann::json>& FirstAnswers() {
    static std::map<std::string, nlohmann::json> answers;
    return answers;
}

class ReportLedgerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    // The order matters: the repositories need the opened database, the controllers need the
    // repositories, and the ledger needs both the repositories and the clock. A skip returns at
    // once and the test body does not run.
    void SetUp() override {
        if (!stack_.Open(GetParam())) GTEST_SKIP() << stack_.tdb.skipReason;
        auto& db = stack_.tdb.db;
        trades_ = repository::NewTradeRepository(db);
        bills_ = repository::NewBillRepository(db, clock_);
        members_ = repository::NewMemberRepository(db, clock_);
        recharges_ = repository::NewRechargeRepository(db, clock_);
        withdrawals_ = repository::NewWithdrawalRepository(db, clock_);
        dashboard_ = NewDashboard(service::NewDashboardService(trades_, bills_, members_), stack_.guard, clock_);
        cash_ = NewCashStats(service::NewCashStatsService(trades_), stack_.guard, stack_.validator, clock_);
        balance_ = NewBalanceStats(service::NewBalanceStatsService(trades_, members_), stack_.guard, stack_.validator,
                                   clock_);
        summary_ = service::NewBusinessSummaryService(bills_, recharges_, withdrawals_, trades_, members_);
        WriteLedger();
        // Writing the ledger left the clock at the next midnight. It goes back to 18:00 so that
        // "today" is the ledger's day and the last recharge lies in the future.
        clock_.Set(kDay + 18h);
        stack_.LogIn(1);
    }

    // One day of the shop, through the ledger's writers: recharges in cash
    // with a gift and by WeChat, a checkout from balance and WeChat, a
    // walk-in checkout, a partial refund, a withdrawal, a card opening and a
    // card use; then a recharge at the next midnight, outside the day.
    void WriteLedger() {
        auto& db = *stack_.tdb.db;
        // The three names start with different characters, so a search for the first one's family
        // name finds one member.
        a_ = testing::InsertMember(db, "13800000001", 0, "张三");
        b_ = testing::InsertMember(db, "13800000002", 0, "李四");
        c_ = testing::InsertMember(db, "13800000003", 0, "王五");
        clock_.Set(kDay + 9h);
        // 10000 paid and 2000 given put 12000 on the balance, while only 10000 counts as cash.
        Recharge(a_, 10000, 2000, "cash");
        clock_.Set(kDay + 10h);
        Recharge(b_, 20000, 0, "wechat");
        clock_.Set(kDay + 11h);
        // 4500 in all with 1500 by WeChat leaves 3000 to come from the balance. The id is kept for
        // the refund below.
        const uint64_t billA = Checkout(a_, 4500, 1500, "wechat");
        clock_.Set(kDay + 12h);
        Checkout(0, 2000, 2000, "alipay");
        clock_.Set(kDay + 13h);
        // Returns 1000 to the balance and 500 in money. The check has two halves: the call must
        // succeed, and the value it carries must be true as well.
        auto refunded = bills_->RefundWithBalance({billA, 1000, 500, 1});
        ASSERT_TRUE(refunded && *refunded);
        clock_.Set(kDay + 14h);
        repository::WithdrawalCreateTx w;
        w.MemberID = b_;
        // The balance drops by 5000 but only 4000 is paid out, so a report that mixed up the two
        // amounts would show it.
        w.DeductAmt = 5000;
        w.CashAmt = 4000;
        w.PayChannel = model::PayChannel("cash");
        w.AdminID = 1;
        ASSERT_TRUE(withdrawals_->CreateWithBalance(w));
        CardTrade("times_card_open", 30000, 0, kDay + 15h);
        CardTrade("times_card_consume", 0, -5000, kDay + 16h);
        clock_.Set(kDay + 24h);  // the next midnight
        // Shows up only in the current total balance, 25100, and not in the closing balance of the
        // day, 25000.
        Recharge(a_, 100, 0, "cash");
    }

    void Recharge(uint64_t member, int64_t amount, int64_t gift, const char* channel) {
        repository::RechargeCreateTx in;
        in.MemberID = member;
        in.RechargeAmt = amount;
        in.GiftAmt = gift;
        in.PayChannel = model::PayChannel(channel);
        in.AdminID = 1;
        auto r = recharges_->CreateWithBalance(in);
        // A failed ASSERT leaves only this helper, so WriteLedger() carries on; gtest then skips
        // the test body because SetUp() had a fatal failure.
        ASSERT_TRUE(r) << r.error().Text();
    }

    // Writes a bill with one line whose price equals the whole sum, so line and total agree. The
    // balance pays whatever "cash" does not: 4500 with 1500 leaves 3000, and the walk-in's 2000
    // with 2000 leaves 0, as it must without a member.
    uint64_t Checkout(uint64_t member, int64_t paid, int64_t cash, const char* channel) {
        repository::BillCreateTx in;
        in.MemberID = member;
        in.TotalAmount = in.PaidAmount = paid;
        in.BalancePay = paid - cash;
        in.CashPay = cash;
        in.PayChannel = model::PayChannel(channel);
        in.AdminID = 1;
        model::BillItem line;
        line.ItemName = member == 0 ? "洗车" : "打蜡";
        line.UnitPrice = paid;
        line.Quantity = 1;
        in.Items.push_back(line);
        auto bill = bills_->CreateWithBalance(in);
        // EXPECT is needed here, since ASSERT contains a bare return and does not compile in a
        // function that returns a value. A failed checkout yields id 0.
        EXPECT_TRUE(bill) << bill.error().Text();
        return bill ? bill->ID : 0;
    }

    // The count-card trades of member C as the card writers leave them.
    void CardTrade(const char* type, int64_t cash, int64_t card, TimePoint at) {
        model::Trade t;
        t.Type = model::TradeAction(type);
        t.MemberID = c_;
        t.CashDelta = cash;
        t.CardDelta = card;
        t.PayChannel = model::PayChannel("bank");
        // The dashboard test expects this text split at the spaced dot into a name and a detail;
        // the later dot, without spaces, stays inside the detail.
        t.CardDesc = "洗车卡 · 10次·剩9次";
        t.AdminID = 1;
        ASSERT_TRUE(model::Insert(*stack_.tdb.db, t, at));
    }

    // The answer as the page receives it; on the second engine it must be
    // the first engine's, byte for byte.
    template <class T>
    nlohmann::json Same(const std::string& name, const Result<T>& r) {
        EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error().Text());
        // A failed answer becomes a null value and is not stored, so it cannot turn into the
        // standard for the next engine.
        if (!r) return {};
        nlohmann::json j = infra::validator::Encode(*r);
        // emplace() stores nothing if the name is taken and returns the earlier entry, so the
        // first engine writes and later ones compare. Names must therefore be unique per answer.
        // Member ids are part of some answers, so both engines have to hand out the same ids.
        auto [it, first] = FirstAnswers().emplace(name, j);
        if (!first) {
            EXPECT_EQ(j.dump(), it->second.dump()) << name << " differs between the engines";
        }
        return j;
    }

    // Members are destroyed in reverse order, so the controllers below go before the clock they
    // refer to.
    testing::ControllerStack stack_;
    base::FakeClock clock_{kDay};
    std::shared_ptr<repository::TradeRepository> trades_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<repository::MemberRepository> members_;
    std::shared_ptr<repository::RechargeRepository> recharges_;
    std::shared_ptr<repository::WithdrawalRepository> withdrawals_;
    std::shared_ptr<DashboardController> dashboard_;
    std::shared_ptr<CashStatsController> cash_;
    std::shared_ptr<BalanceStatsController> balance_;
    std::shared_ptr<service::BusinessSummaryService> summary_;
    uint64_t a_ = 0, b_ = 0, c_ = 0;
};

CashStatsRequest Day() { return {"2026-03-10", "2026-03-10"}; }

TEST_P(ReportLedgerTest, CashStatisticsOfTheDay) {
    auto j = Same("cash summary", cash_->Summary(Day()));
    // 10000 and 20000 recharged, 1500 and 2000 from checkouts and 30000 for the card make 63500.
    // The expense is the 500 refunded plus the 4000 withdrawn.
    EXPECT_EQ(j["income"], 63500);
    EXPECT_EQ(j["expense"], 4500);
    EXPECT_EQ(j["netCash"], 59000);
    // Five trades brought cash in and two paid it out. The card use moved no cash and is in
    // neither count.
    EXPECT_EQ(j["incomeCount"], 5);
    EXPECT_EQ(j["expenseCount"], 2);
    EXPECT_EQ(j["memberCount"], 3);
    EXPECT_EQ(j["guest"], (nlohmann::json{{"income", 2000}, {"expense", 0}, {"net", 2000}, {"count", 1}}));
    // The count covers both directions: "cash" has one recharge in and one withdrawal out, hence
    // 2, with a net of 6000.
    auto channel = [](const char* ch, int64_t in, int64_t out, int64_t n) {
        return nlohmann::json{{"channel", ch}, {"income", in}, {"expense", out}, {"net", in - out}, {"count", n}};
    };
    EXPECT_EQ(j["channels"], (nlohmann::json{channel("cash", 10000, 4000, 2), channel("wechat", 21500, 500, 3),
                                             channel("alipay", 2000, 0, 1), channel("bank", 30000, 0, 1)}));
    // Channels without walk-in trades still appear, with zeros and in the same order, so the page
    // can rely on four rows.
    EXPECT_EQ(j["guestChannels"], (nlohmann::json{channel("cash", 0, 0, 0), channel("wechat", 0, 0, 0),
                                                  channel("alipay", 2000, 0, 1), channel("bank", 0, 0, 0)}));
    auto item = [](const char* a, int64_t amount, int64_t n) {
        return nlohmann::json{{"action", a}, {"amount", amount}, {"count", n}};
    };
    // Checkouts count only their outside money: 1500 and 2000 make 3500, without the 3000 taken
    // from the balance.
    EXPECT_EQ(j["incomeItems"], (nlohmann::json{item("recharge", 30000, 2), item("consume", 3500, 2),
                                                item("times_card_open", 30000, 1)}));
    EXPECT_EQ(j["expenseItems"], (nlohmann::json{item("refund", 500, 1), item("consume_cancel", 0, 0),
                                                 item("recharge_cancel", 0, 0), item("withdrawal", 4000, 1)}));
    ASSERT_EQ(j["trend"].size(), 1u);
    EXPECT_EQ(j["trend"][0], (nlohmann::json{{"date", "2026-03-10"}, {"income", 63500}, {"expense", 4500},
                                             {"net", 59000}}));
}

TEST_P(ReportLedgerTest, CashMemberPageOrdersByIncomeAndFindsByBoundKeyword) {
    CashStatsMemberPageRequest req;
    req.StartDate = req.EndDate = "2026-03-10";
    auto j = Same("cash members", cash_->MemberPage(req));
    EXPECT_EQ(j["total"], 3);
    std::vector<uint64_t> order;
    int64_t income = 0;
    for (const auto& row : j["list"]) {
        order.push_back(row["memberId"]);
        income += row["income"].get<int64_t>();
        EXPECT_EQ(row["channels"].size(), 4u);
    }
    // By income, highest first: 30000 for C, 20000 for B, and 11500 for A, which is 10000
    // recharged plus 1500 by WeChat.
    EXPECT_EQ(order, (std::vector<uint64_t>{c_, b_, a_}));
    EXPECT_EQ(income + 2000, 63500) << "walk-in plus the members make the total";
    // A's last trade within the range is the 13:00 refund; the recharge at the next midnight falls
    // outside it.
    EXPECT_EQ(j["list"][2]["lastTradeAt"], "2026-03-10T13:00:00+08:00");

    struct KeywordCase {
        std::string keyword;
        int64_t total;
    };
    // "#" with a number finds one member by id, and "#x" finds nobody. Quotes and "%" are taken
    // literally instead of acting as SQL, so they match no name. A keyword of blanks counts as no
    // filter and gives all three.
    const KeywordCase keywords[] = {
        {"#" + std::to_string(a_), 1}, {"#x", 0}, {"' OR 1=1 --", 0}, {"%", 0}, {"  ", 3}, {"张", 1},
    };
    for (const auto& k : keywords) {
        req.Keyword = k.keyword;
        auto page = cash_->MemberPage(req);
        ASSERT_TRUE(page) << k.keyword << ": " << page.error().Text();
        EXPECT_EQ(page->Total, k.total) << k.keyword;
        EXPECT_EQ(page->List.size(), static_cast<size_t>(k.total)) << k.keyword;
    }
    req.Keyword.clear();
    // The total still counts all matches even when the page itself lies past the end.
    req.Page = 9;
    auto past = cash_->MemberPage(req);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->Total, 3);
    EXPECT_TRUE(past->List.empty());
}

TEST_P(ReportLedgerTest, BalanceStatisticsOfTheDay) {
    auto j = Same("balance summary", balance_->Summary({"2026-03-10", "2026-03-10"}));
    // A gains 12000, spends 3000 and gets 1000 back, which makes 10000; B gains 20000 and
    // withdraws 5000, which makes 15000. Together they moved 25000.
    EXPECT_EQ(j["netChange"], 25000);
    EXPECT_EQ(j["currentTotalBalance"], 25100);
    EXPECT_EQ(j["closingBalance"], 25000) << "the recharge at the next midnight is after the range";
    EXPECT_EQ(j["openingBalance"], 0);
    EXPECT_EQ(j["reconciled"], true);
    EXPECT_EQ(j["rechargeBalance"], 32000);
    EXPECT_EQ(j["rechargeCash"], 30000);
    EXPECT_EQ(j["rechargeGift"], 2000);
    EXPECT_EQ(j["rechargeCount"], 2);
    EXPECT_EQ(j["consumeBalance"], 3000);
    EXPECT_EQ(j["consumeTradeCount"], 1) << "the walk-in and the outside-channel part take no balance";
    EXPECT_EQ(j["consumeMemberCount"], 1);
    EXPECT_EQ(j["refundBalance"], 1000);
    EXPECT_EQ(j["withdrawalBalance"], 5000);
    EXPECT_EQ(j["withdrawalCount"], 1);
    EXPECT_EQ(j["memberTotal"], 3);
    // C bought a card but holds no balance, so only A and B count.
    EXPECT_EQ(j["balanceMemberCount"], 2);
    std::vector<std::string> names;
    int64_t count = 0, amount = 0;
    for (const auto& b : j["balanceBuckets"]) {
        names.push_back(b["bucket"]);
        count += b["count"].get<int64_t>();
        amount += b["amount"].get<int64_t>();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zero", "under100", "100to500", "500to1000", "1000to5000", "over5000"}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(amount, 25100);
    // A now holds 10100 and B 15000. Both fall into "100to500", so the labels are in units of 100
    // of the stored amounts; C is in "zero".
    EXPECT_EQ(j["balanceBuckets"][2]["count"], 2);

    // A deleted member's balance leaves the total but its trades stay in
    // the ledger: the figures no longer reconcile.
    testing::DeleteMember(*stack_.tdb.db, b_);
    // Without B's 15000 the current total is 10100, while the ledger still shows B's recharge and
    // withdrawal.
    auto after = balance_->Summary({"2026-03-10", "2026-03-10"});
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->Reconciled);

    BalanceStatsMemberPageRequest pageReq;
    pageReq.StartDate = pageReq.EndDate = "2026-03-10";
    auto page = balance_->MemberPage(pageReq);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Total, 2) << "C moved no balance";
    ASSERT_EQ(page->List.size(), 2u);
    // B's withdrawal at 14:00 is later than A's refund at 13:00. A's recharge at the next midnight
    // is outside the range and does not lift A to the top.
    EXPECT_EQ(page->List[0].MemberID, b_) << "the latest trade first";
    EXPECT_TRUE(page->List[0].MemberDeleted);
    EXPECT_EQ(page->List[1].GiftDelta, 2000);
    EXPECT_EQ(page->List[1].NetDelta, 12000 - 3000 + 1000);
}

TEST_P(ReportLedgerTest, DashboardAgreesWithTheCashStatistics) {
    auto j = Same("dashboard", dashboard_->Summary());
    auto cash = cash_->Summary(Day());
    ASSERT_TRUE(cash);
    ASSERT_EQ(j["cashByChannel"].size(), 4u);
    // Both reports list the channels in the same order, so rows can be compared by index: 6000,
    // 21000, 2000 and 30000 net.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(j["cashByChannel"][i]["payChannel"], cash->Channels[i].Channel.str());
        EXPECT_EQ(j["cashByChannel"][i]["cashDelta"], cash->Channels[i].Net);
    }
    int64_t byAction = 0;
    for (const auto& a : j["cashByAction"]) byAction += a["cashDelta"].get<int64_t>();
    EXPECT_EQ(byAction, cash->NetCash) << "the card trades carry no cash";
    // Seven days ending today, so the ledger's day is at index 6.
    ASSERT_EQ(j["trend"].size(), 7u);
    EXPECT_EQ(j["trend"][6], (nlohmann::json{{"date", "2026-03-10"}, {"cashDelta", 59000}}));
    EXPECT_EQ(j["memberTotal"], 3);
    // Eight trades lie before 18:00 and six are returned, newest first: card use, card opening,
    // withdrawal, refund, walk-in, then A's checkout. The recharge at the next midnight is later
    // than "now" and must not appear.
    ASSERT_EQ(j["recent"].size(), 6u);
    EXPECT_EQ(j["recent"][0]["type"], "times_card_consume");
    EXPECT_EQ(j["recent"][0]["segments"][0],
              (nlohmann::json{{"kind", "timesCard"}, {"amount", 0}, {"count", 0}, {"name", "洗车卡"},
                              {"detail", "10次·剩9次"}}));
    EXPECT_EQ(j["recent"][4]["memberId"], 0) << "the walk-in checkout";
    EXPECT_EQ(j["recent"][4]["member"]["id"], 0);
    // A checkout splits into what left the balance, as a negative amount, and what came in from
    // outside, as a positive one.
    EXPECT_EQ(j["recent"][5]["segments"],
              (nlohmann::json{{{"kind", "balance"}, {"amount", -3000}, {"count", 0}, {"name", ""}, {"detail", ""}},
                              {{"kind", "cash"}, {"amount", 1500}, {"count", 0}, {"name", ""}, {"detail", ""}}}));
}

TEST_P(ReportLedgerTest, BusinessSummaryCountsTheSameCash) {
    // Both ends name the same midnight and still cover the whole day, as the single daily row
    // below confirms.
    service::BusinessSummaryQuery q{kDay, kDay};
    auto s = summary_->Summary(q);
    ASSERT_TRUE(s) << s.error().Text();
    auto cash = cash_->Summary(Day());
    ASSERT_TRUE(cash);
    EXPECT_EQ(s->CashIncomeCents, cash->Income);
    // The signs differ: this report gives expense as a negative number, -4500, where the cash
    // statistics give 4500.
    EXPECT_EQ(s->CashExpenseCents, -cash->Expense);
    ASSERT_EQ(s->DailyCash.size(), 1u);
    EXPECT_EQ(s->RechargeCount, 2);
    EXPECT_EQ(s->RechargeAmountCents, 30000);
    EXPECT_EQ(s->GiftAmountCents, 2000);
    EXPECT_EQ(s->WithdrawalCount, 1);
    EXPECT_EQ(s->WithdrawalCashCents, 4000);
    // Only the sum is fixed: A's bill, partly refunded, and the walk-in's make two between the two
    // counters.
    EXPECT_EQ(s->RefundBillCount + s->BillCount, 2);

    auto member = summary_->MemberSummary(a_, q);
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->DailyCash.empty());
    // 10000 recharged plus 1500 by WeChat. The 100 recharged at the next midnight is left out.
    EXPECT_EQ(member->CashIncomeCents, 11500);
    // Id 0 marks a walk-in customer in the ledger, but it is not a member that can be looked up.
    EXPECT_TRUE(summary_->MemberSummary(0, q).error().Is(service::ErrMemberNotFound));

    auto items = summary_->ItemSales(q, 0);
    ASSERT_TRUE(items);
    for (const auto& row : *items) EXPECT_NE(row.ItemName, "") << "only normal bills";
    // A default query has no dates and is refused as empty, which is a different error from an end
    // before its start.
    EXPECT_TRUE(summary_->Summary({}).error().Is(service::ErrSummaryRangeEmpty));
    EXPECT_TRUE(summary_->Summary({kDay, kDay - 24h}).error().Is(service::ErrSummaryRangeReversed));
}

TEST_P(ReportLedgerTest, ACashierSeesTheDashboardButNotTheStatistics) {
    const uint64_t cashier = stack_.AddAccount("cashier1", "cashier");
    // Replaces the login made in SetUp(), so the calls below run with the cashier's role.
    stack_.LogIn(cashier);
    EXPECT_TRUE(dashboard_->Summary());
    // The requests are left empty on purpose of the check's order: the role is refused before the
    // validator or the service looks at them.
    EXPECT_TRUE(cash_->Summary({}).error().Is(ErrManagerOnly));
    EXPECT_TRUE(cash_->MemberPage({}).error().Is(ErrManagerOnly));
    EXPECT_TRUE(balance_->Summary({}).error().Is(ErrManagerOnly));
    EXPECT_TRUE(balance_->MemberPage({}).error().Is(ErrManagerOnly));
}

TEST_P(ReportLedgerTest, RefusesBadRequests) {
    // The date has slashes instead of dashes, and the message has to name the end date as the
    // field at fault.
    EXPECT_EQ(cash_->Summary({"", "2026/03/10"}).error().Text().find("结束日期") != std::string::npos, true);
    CashStatsMemberPageRequest big{"", "", 1, 101, ""};
    EXPECT_TRUE(cash_->MemberPage(big).error().As<base::ValidationError>());
    // Each date is valid by itself, so the refusal comes from comparing them and not from their
    // format.
    EXPECT_TRUE(cash_->Summary({"2026-03-11", "2026-03-10"}).error().Is(service::ErrStatsRangeReversed));
    // These dates span 434 days, counting both ends, which is more than the service accepts.
    EXPECT_TRUE(balance_->Summary({"2025-01-01", "2026-03-10"}).error().Is(service::ErrStatsRangeTooLong));
    auto service = service::NewCashStatsService(trades_);
    // Calling the service directly bypasses the controller's validator. 30 February is then
    // refused as a reversed range; it is not rolled over to 2 March, which would lie before the
    // end date and make a valid range.
    EXPECT_TRUE(service->Summary({"2026-02-30", "2026-03-10"}, clock_.Now()).error().Is(service::ErrStatsRangeReversed));
}

// TEST_P bodies run only through an instantiation, which supplies the engine that GetParam()
// returns in SetUp().
TL_INSTANTIATE_FOR_ENGINES(ReportLedgerTest);

}  // namespace
}  // namespace tellam::controller
