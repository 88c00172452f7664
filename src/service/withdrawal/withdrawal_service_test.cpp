/*
 * Runs the withdrawal service with real repositories on a migrated database, once per configured
 * engine. Members are inserted with a known balance, withdrawals go through Create, and the
 * results are checked in the answers as well as in the stored member and trade rows.
 */
#include "service/withdrawal/withdrawal_service.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;

class WithdrawalServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is nothing to build the repositories on.
        if (!Ready()) return;
        repo_ = repository::NewWithdrawalRepository(tdb_.db, clock_);
        svc_ = NewWithdrawalService(repo_, repository::NewMemberRepository(tdb_.db, clock_));
    }

    static WithdrawalCreateRequest Take(uint64_t member, int64_t deduct, int64_t cash, std::string channel) {
        return {member, deduct, cash, model::PayChannel(channel), "退卡"};
    }

    // Stands still in the middle of a local afternoon, and both repositories share it.
    base::FakeClock clock_{model::LocalMidnight(2026, 3, 10) + 15h};
    std::shared_ptr<repository::WithdrawalRepository> repo_;
    std::shared_ptr<WithdrawalService> svc_;
};

// Each refusal is compared by identity and by text, and afterwards the table must be empty and the
// rich member's balance still 10000. The limits are tight: 10001 against 10000 is refused, and so
// is a deduction of 0 from a balance of -1, since 0 is still more than the member has.
TEST_P(WithdrawalServiceTest, RefusalsSayWhyAndWriteNothing) {
    const uint64_t rich = testing::InsertMemberWithBalance(*tdb_.db, "13800000001", 10000);
    const uint64_t negative = testing::InsertMemberWithBalance(*tdb_.db, "13800000002", -1);
    const uint64_t deleted = testing::InsertMemberWithBalance(*tdb_.db, "13800000003", 10000);
    testing::DeleteMember(*tdb_.db, deleted);
    struct Case {
        const char* name;
        WithdrawalCreateRequest in;
        // Refers to the shared error objects themselves, which outlive the table.
        const Error& want;
    };
    const Case cases[] = {
        {"no such member", Take(999, 100, 0, ""), repository::ErrMemberNotFound},
        {"a deleted member", Take(deleted, 100, 0, ""), repository::ErrMemberNotFound},
        {"an unknown channel", Take(rich, 100, 100, "paypal"), model::ErrPayChannelInvalid},
        {"an unknown channel without cash", Take(rich, 100, 0, "paypal"), model::ErrPayChannelInvalid},
        {"one fen more than the balance", Take(rich, 10001, 0, ""), ErrWithdrawalBalanceShort},
        {"a negative balance, only a pay-out", Take(negative, 0, 100, "cash"), ErrWithdrawalBalanceShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto st = svc_->Create(c.in, 1);
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(c.want)) << st.error().LogText();
        EXPECT_EQ(st.error().Text(), c.want.Text());
    }
    EXPECT_EQ(testing::CountRows(*tdb_.db, "withdrawals"), 0);
    EXPECT_EQ(testing::StoredMember(*tdb_.db, rich).Balance, 10000);
}

// Cash paid out does not touch the balance; only the deduction does. Taking 200 and paying 500
// leaves 800 of 1000, and paying 500 without a deduction leaves the full 1000.
TEST_P(WithdrawalServiceTest, TheChannelIsKeptOnlyForMoneyPaidOut) {
    struct Case {
        const char* name;
        int64_t deduct, cash;
        std::string channel, stored;
    };
    const Case cases[] = {
        {"nothing paid out", 300, 0, "wechat", "cash"},
        {"paid out, no channel named", 0, 500, "", "cash"},
        {"paid out through alipay", 200, 500, "alipay", "alipay"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new member per case, with the counter as the last digit of the phone number, so the
        // list filtered by member holds exactly one withdrawal.
        const uint64_t member = testing::InsertMemberWithBalance(*tdb_.db, "1390000000" + std::to_string(n++), 1000);
        ASSERT_TRUE(svc_->Create(Take(member, c.deduct, c.cash, c.channel), 1));
        auto page = svc_->List({1, 10, member, "", "", ""});
        ASSERT_TRUE(page) << page.error().Text();
        ASSERT_EQ(page->List.size(), 1u);
        EXPECT_EQ(page->List[0].PayChannel, c.stored);
        EXPECT_EQ(page->List[0].PostBalance, 1000 - c.deduct);
        // The trade written along with the withdrawal must carry the same channel, "cash" in the
        // first case although "wechat" was asked for.
        auto trades = model::Select<model::Trade>(*tdb_.db, "`withdrawal_id` = ?", {page->List[0].ID});
        ASSERT_TRUE(trades && trades->size() == 1u);
        EXPECT_EQ(trades->front().PayChannel, c.stored);
        EXPECT_EQ(testing::StoredMember(*tdb_.db, member).Balance, 1000 - c.deduct);
    }
}

TEST_P(WithdrawalServiceTest, AMissingWithdrawalHasItsOwnMessage) {
    auto w = svc_->Get(42);
    ASSERT_FALSE(w);
    EXPECT_TRUE(w.error().Is(ErrWithdrawalNotFound));
    EXPECT_EQ(w.error().Text(), "提现记录不存在");
}

// Supplies the engines as parameters; without it the TEST_P bodies above would have nothing to run
// on.
TL_INSTANTIATE_FOR_ENGINES(WithdrawalServiceTest);

}  // namespace
}  // namespace tellam::service
