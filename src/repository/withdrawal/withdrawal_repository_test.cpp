/*
 * Checks the withdrawal repository against a migrated database, with the tests parameterised by
 * database engine. They write through CreateWithBalance and then compare the stored member,
 * withdrawal and trade rows, so both the returned value and what reached the tables are covered. A
 * fake clock shared with the repository makes timestamps exact. A second fixture seeds six dated
 * withdrawals for the list filters, and one test races withdrawals against checkouts for a single
 * balance.
 */
#include "repository/withdrawal/withdrawal_repository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "platform/sql/errors.h"
#include "repository/bill/bill_repository.h"
#include "testing/field_errors.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using namespace std::chrono_literals;

using testing::Outcome;

// Gives each test a repository over the fixture's database plus helpers that read the tables
// directly, so a check of a write does not depend on the repository's own reads. The repository
// keeps a reference to clock_, so setting the clock later changes the time of the next write.
class WithdrawalRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is nothing to open the repository on, and repo_ stays
        // null.
        if (!Ready()) return;
        repo_ = NewWithdrawalRepository(tdb_.db, clock_);
    }

    uint64_t AddMember(std::string phone, int64_t balance) {
        return testing::InsertMemberWithBalance(*tdb_.db, std::move(phone), balance);
    }
    model::Member Member(uint64_t id) { return testing::StoredMember(*tdb_.db, id); }
    int64_t Count(const char* table) { return testing::CountRows(*tdb_.db, table); }

    // The defaults describe a withdrawal that pays nothing out, which goes with the "cash"
    // channel. Operator 1 is the account the tests expect to find under the username "admin".
    static WithdrawalCreateTx Take(uint64_t member, int64_t deduct, int64_t cash = 0, std::string channel = "cash") {
        WithdrawalCreateTx in;
        in.MemberID = member;
        in.DeductAmt = deduct;
        in.CashAmt = cash;
        in.PayChannel = model::PayChannel(channel);
        in.Remark = "退卡";
        in.AdminID = 1;
        return in;
    }

    std::vector<model::Trade> TradesOf(uint64_t member) {
        // Ordering by id gives the trades in the order they were inserted, which the balance chain
        // of the threaded test relies on.
        auto rows = model::Select<model::Trade>(*tdb_.db, "`member_id` = ?", {member}, "ORDER BY `id`");
        EXPECT_TRUE(rows) << rows.error().Text();
        // A failed read is already reported above; the empty list lets the caller go on without
        // touching a missing value.
        return rows ? *rows : std::vector<model::Trade>();
    }

    base::FakeClock clock_{LocalMidnight(2026, 3, 10) + 15h};
    std::shared_ptr<WithdrawalRepository> repo_;
};

TEST_P(WithdrawalRepositoryTest, AWithdrawalWritesTheRowItsTradeAndTheBalanceAtOneInstant) {
    const uint64_t member = AddMember("13800000001", 50000);
    // Values other than zero here would reveal a balance update that also wrote the neighbouring
    // columns.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `total_recharge` = 60000, `points` = 12 WHERE `id` = ?",
                              {member}));
    // The deduction and the pay-out differ on purpose, so a mix-up of the two amounts would show:
    // the balance falls by 30000 to 20000, while 25000 is paid out.
    auto w = repo_->CreateWithBalance(Take(member, 30000, 25000, "wechat"));
    ASSERT_TRUE(w) << w.error().Text();

    const model::Member after = Member(member);
    EXPECT_EQ(after.Balance, 20000);
    EXPECT_EQ(after.TotalRecharge, 60000);  // only the balance moves
    EXPECT_EQ(after.Points, 12);
    EXPECT_FALSE(after.LastConsumeAt);

    // Read back by id, because the value returned by CreateWithBalance would not prove what was
    // stored and has no member or operator loaded.
    auto stored = repo_->FindByID(w->ID);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_EQ(stored->DeductAmt, 30000);
    EXPECT_EQ(stored->CashAmt, 25000);
    EXPECT_EQ(stored->PayChannel, "wechat");
    EXPECT_EQ(stored->PreBalance, 50000);
    EXPECT_EQ(stored->PostBalance, 20000);
    EXPECT_EQ(stored->Remark, "退卡");
    EXPECT_EQ(stored->CreatedAt, clock_.Now());
    EXPECT_EQ(stored->Member.ID, member);
    EXPECT_EQ(stored->Admin.Username, "admin");

    auto trades = TradesOf(member);
    ASSERT_EQ(trades.size(), 1u);
    const model::Trade& t = trades.front();
    EXPECT_EQ(t.Type, model::TradeAction::kWithdrawal);
    EXPECT_EQ(t.BalanceDelta, -30000);
    EXPECT_EQ(t.CashDelta, -25000);
    EXPECT_EQ(t.CardDelta, 0);
    EXPECT_EQ(t.GiftDelta, 0);
    EXPECT_EQ(t.PayChannel, "wechat");
    EXPECT_EQ(t.PreBalance, 50000);
    EXPECT_EQ(t.PostBalance, 20000);
    EXPECT_EQ(t.WithdrawalID, w->ID);
    // The trade refers to its withdrawal alone; the links to a bill and to a recharge stay unset.
    EXPECT_FALSE(t.BillID);
    EXPECT_FALSE(t.RechargeID);
    EXPECT_EQ(t.AdminID, 1u);
    EXPECT_EQ(t.CreatedAt, stored->CreatedAt);
    // These count whole tables, which is enough because this test writes no other trade.
    EXPECT_EQ(Count("trade_employees"), 0);
    EXPECT_EQ(Count("trade_commissions"), 0);
}

TEST_P(WithdrawalRepositoryTest, TheLockedBalanceDecides) {
    struct Case {
        const char* name;
        int64_t balance;
        int64_t deduct;
        int64_t cash;
        const Error* fails;  // nullptr: it goes through
    };
    // The check is balance < deduction. 10000 < 10001 and -1 < 0 are refused, while 10000 < 10000
    // and 0 < 0 are not, so the pay-out alone never decides.
    const Case cases[] = {
        {"the whole balance", 10000, 10000, 0, nullptr},
        {"one fen more than the balance", 10000, 10001, 0, &ErrInsufficientBalance},
        {"a pay-out that leaves the balance", 0, 0, 500, nullptr},
        {"a negative balance refuses even a pay-out", -1, 0, 100, &ErrInsufficientBalance},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter supplies the last digit of the phone, giving each case a member of its own,
        // so trades and balances of one case cannot leak into the next.
        const uint64_t member = AddMember("1380000010" + std::to_string(n++), c.balance);
        auto w = repo_->CreateWithBalance(Take(member, c.deduct, c.cash));
        if (c.fails) {
            ASSERT_FALSE(w);
            EXPECT_TRUE(w.error().Is(*c.fails)) << w.error().LogText();
            // A refusal must leave the balance as it was and no trade behind.
            EXPECT_EQ(Member(member).Balance, c.balance);
            EXPECT_TRUE(TradesOf(member).empty());
        } else {
            ASSERT_TRUE(w) << w.error().LogText();
            EXPECT_EQ(Member(member).Balance, c.balance - c.deduct);
            EXPECT_EQ(w->PostBalance, c.balance - c.deduct);
            ASSERT_EQ(TradesOf(member).size(), 1u);
        }
    }
    // Two of the four cases go through, so a count of 2 also shows that the refused ones left no
    // withdrawal row.
    EXPECT_EQ(Count("withdrawals"), 2);
}

TEST_P(WithdrawalRepositoryTest, AMemberGoneIsNotFoundAndNothingIsWritten) {
    // 9000 would cover the deduction of 100, so only the deletion can be the reason for the
    // failure.
    const uint64_t deleted = AddMember("13800000002", 9000);
    testing::DeleteMember(*tdb_.db, deleted);
    // A soft-deleted member and an id that was never given out must fail in the same way.
    for (uint64_t id : {deleted, uint64_t{999}}) {
        auto w = repo_->CreateWithBalance(Take(id, 100));
        ASSERT_FALSE(w);
        EXPECT_TRUE(w.error().Is(platform::sql::ErrRecordNotFound)) << w.error().LogText();
    }
    EXPECT_EQ(Count("withdrawals"), 0);
    EXPECT_EQ(Count("trades"), 0);
}

TEST_P(WithdrawalRepositoryTest, FindByIDLeavesAGoneMemberEmptyAndKnowsNoMissingRow) {
    const uint64_t member = AddMember("13800000003", 9000);
    auto w = repo_->CreateWithBalance(Take(member, 100));
    ASSERT_TRUE(w);
    // Deleted only after the withdrawal exists, since CreateWithBalance refuses a member who is
    // gone.
    testing::DeleteMember(*tdb_.db, member);
    auto found = repo_->FindByID(w->ID);
    ASSERT_TRUE(found) << found.error().Text();
    // The withdrawal keeps the member's id even though the loaded Member is a default one with id
    // 0.
    EXPECT_EQ(found->MemberID, member);
    EXPECT_EQ(found->Member.ID, 0u);
    EXPECT_EQ(found->Member.Nickname, "");

    // Now the withdrawal itself is soft-deleted, and its id must look no different from one that
    // never existed.
    ASSERT_TRUE(model::SoftDeleteByID<model::Withdrawal>(*tdb_.db, w->ID, base::SystemClock().Now()));
    for (uint64_t id : {w->ID, uint64_t{999}}) {
        auto gone = repo_->FindByID(id);
        ASSERT_FALSE(gone);
        EXPECT_TRUE(gone.error().Is(platform::sql::ErrRecordNotFound));
    }
}

// Seeds the rows the list tests select from. By index into ids_, Alice owns 0, 2 and 4, Bob owns 1
// and 3, and the member deleted afterwards owns 5.
class WithdrawalListTest : public WithdrawalRepositoryTest {
protected:
    void SetUp() override {
        WithdrawalRepositoryTest::SetUp();
        if (!Ready()) return;
        alice_ = testing::InsertMember(*tdb_.db, "13900000001", 0, "Alice");
        bob_ = testing::InsertMember(*tdb_.db, "13900000002", 0, "Bob_1");
        gone_ = testing::InsertMember(*tdb_.db, "13900000003", 0, "Gone");
        // One a day from March 1st at 23:30, alternating the members; the
        // deleted member's last.
        for (int day = 0; day < 6; ++day) {
            // Half past eleven at night lies close to the end of the local day, so a filter that
            // stopped at the start of the end date would lose the row. The differing times also
            // make newest first a definite order.
            clock_.Set(LocalMidnight(2026, 3, 1) + std::chrono::hours(24 * day) + 23h + 30min);
            const uint64_t who = day == 5 ? gone_ : (day % 2 == 0 ? alice_ : bob_);
            // The members start with a balance of 0, so these withdrawals deduct nothing and only
            // pay out.
            auto w = repo_->CreateWithBalance(Take(who, 0, 100 + day));
            ASSERT_TRUE(w) << w.error().Text();
            ids_.push_back(w->ID);
        }
        // Must follow the loop: the deleted member could no longer receive the sixth withdrawal.
        testing::DeleteMember(*tdb_.db, gone_);
    }

    // Returns the ids of one page in list order. The total is written only when the list succeeds,
    // so the caller's starting value survives a failure.
    std::vector<uint64_t> IDs(const WithdrawalQuery& q, int64_t* total = nullptr) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<uint64_t> out;
        if (!page) return out;
        if (total) *total = page->Total;
        for (const auto& w : page->Rows) out.push_back(w.ID);
        return out;
    }

    uint64_t alice_ = 0, bob_ = 0, gone_ = 0;
    std::vector<uint64_t> ids_;  // in the order written, March 1st to 6th
};

TEST_P(WithdrawalListTest, FiltersPagesAndOrdersNewestFirst) {
    struct Case {
        const char* name;
        WithdrawalQuery q;
        std::vector<size_t> want;  // indexes into ids_
        int64_t total;
    };
    auto Q = [] { return WithdrawalQuery{}; };
    auto member = [&](uint64_t id) { auto q = Q(); q.MemberID = id; return q; };
    auto keyword = [&](std::string k) { auto q = Q(); q.Keyword = std::move(k); return q; };
    auto days = [&](std::string from, std::string to) { auto q = Q(); q.StartDate = std::move(from); q.EndDate = std::move(to); return q; };
    auto page = [&](int64_t p, int64_t size) { auto q = Q(); q.Page = p; q.PageSize = size; return q; };
    // The expected indexes run from newest to oldest. Keyword "%" becomes "%%%" and matches both
    // live members, which leaves out index 5 and gives 5 rows. "b_b" finds "Bob_1" because _
    // stands for the o. Page 2 with 4 to a page skips indexes 5 to 2 and leaves 1 and 0, while the
    // total stays 6.
    const Case cases[] = {
        {"everything", Q(), {5, 4, 3, 2, 1, 0}, 6},
        {"one member", member(alice_), {4, 2, 0}, 3},
        {"one whole local day", days("2026-03-02", "2026-03-02"), {1}, 1},
        {"from a day on", days("2026-03-05", ""), {5, 4}, 2},
        {"up to a day", days("", "2026-03-01"), {0}, 1},
        {"a nickname", keyword("Ali"), {4, 2, 0}, 3},
        {"a phone", keyword("0000002"), {3, 1}, 2},
        {"% matches every live member", keyword("%"), {4, 3, 2, 1, 0}, 5},
        {"_ is a wildcard, not a letter", keyword("b_b"), {3, 1}, 2},
        {"a deleted member's", keyword("Gone"), {}, 0},
        {"the second page", page(2, 4), {1, 0}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No list can have a total of -1, so a failed read cannot pass for an expected count of 0.
        int64_t total = -1;
        std::vector<uint64_t> want;
        for (size_t i : c.want) want.push_back(ids_[i]);
        EXPECT_EQ(IDs(c.q, &total), want);
        EXPECT_EQ(total, c.total);
    }
}

TEST_P(WithdrawalListTest, RowsCarryTheirMemberAndOperatorAndABadDateFails) {
    auto q = WithdrawalQuery{};
    // Two rows are enough: the newest belongs to the deleted member, the next one to Alice.
    q.PageSize = 2;
    auto page = repo_->List(q);
    ASSERT_TRUE(page) << page.error().Text();
    ASSERT_EQ(page->Rows.size(), 2u);
    EXPECT_EQ(page->Rows[0].Member.ID, 0u);  // the deleted member's
    EXPECT_EQ(page->Rows[1].Member.Nickname, "Alice");
    EXPECT_EQ(page->Rows[1].Admin.ID, 1u);

    // There is no month 13, so the day range is rejected and the whole list fails instead of
    // ignoring the filter.
    q.StartDate = "2026-13-01";
    EXPECT_FALSE(repo_->List(q));
}

// Withdrawals and balance checkouts of one member from many threads, and on
// MySQL from two programs: none may spend a balance another already took.
TEST_P(WithdrawalRepositoryTest, WithdrawalsAndCheckoutsNeverShareABalance) {
    // 10000 covers exactly ten movements of 1000, so of the 16 threads ten must succeed and six
    // must be refused, whichever order they run in.
    const uint64_t member = AddMember("13800000009", 10000);
    std::vector<std::shared_ptr<platform::sql::DB>> dbs{tdb_.db};
    if (GetParam() == testing::Engine::MySQL) {
        auto second = platform::sql::DB::OpenMySQL(tdb_.mysql->options());
        ASSERT_TRUE(second) << second.error().Text();
        dbs.push_back(*second);
    }
    constexpr int kThreads = 16;
    std::atomic<int> ok{0}, short_{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // With two connections the even threads, which withdraw, use the first and the odd
            // ones, which sell, use the second. The two kinds of movement then meet only in the
            // database.
            const auto& db = dbs[static_cast<size_t>(i) % dbs.size()];
            Status st = Ok();
            if (i % 2 == 0) {
                st = Outcome(NewWithdrawalRepository(db, clock_)->CreateWithBalance(Take(member, 1000)));
            } else {
                BillCreateTx sale;
                sale.MemberID = member;
                // The sale is paid wholly from the balance, so it competes for the same 1000 as a
                // withdrawal does.
                sale.TotalAmount = sale.PaidAmount = sale.BalancePay = 1000;
                sale.PayChannel = model::PayChannel(model::PayChannel::kCash);
                sale.AdminID = 1;
                st = Outcome(NewBillRepository(db, clock_)->CreateWithBalance(sale));
            }
            if (st) {
                ++ok;
            } else if (st.error().Is(ErrInsufficientBalance)) {
                ++short_;
            } else {
                // A shortage is the one failure expected here; any other error fails the test
                // instead of being counted.
                ADD_FAILURE() << st.error().LogText();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 10);
    EXPECT_EQ(short_.load(), kThreads - 10);
    EXPECT_EQ(Member(member).Balance, 0);
    // Every movement started from the balance the one before it left.
    auto trades = model::Select<model::Trade>(*tdb_.db, "`member_id` = ?", {member}, "ORDER BY `id`");
    ASSERT_TRUE(trades);
    // Starting at 10000, each trade must begin where the previous one ended. Two movements that
    // had read the same balance would break the chain even if the final balance were right.
    int64_t balance = 10000;
    for (const auto& t : *trades) {
        EXPECT_EQ(t.PreBalance, balance);
        balance = t.PostBalance;
    }
    EXPECT_EQ(balance, 0);
    // Starts at 1 because the first connection belongs to the fixture.
    for (size_t i = 1; i < dbs.size(); ++i) dbs[i]->Close();
}

TL_INSTANTIATE_FOR_ENGINES(WithdrawalRepositoryTest);
// The list fixture needs its own line: a TEST_P belongs to the fixture it names and is not
// inherited by derived ones.
TL_INSTANTIATE_FOR_ENGINES(WithdrawalListTest);

}  // namespace
}  // namespace tellam::repository
