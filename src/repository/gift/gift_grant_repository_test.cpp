/*
 * Drives the gift grant reads and the transaction writers against a migrated database, with a fake
 * clock standing at 15:00 on 10 March 2026 unless a test moves it. The fixture seeds two members
 * and two items; each test then inserts its own grants and bills, calls a writer through InTx
 * where one is needed, and mostly judges the result by reading it back. Since uses are counted
 * from bills, a test sets what is left by inserting bills in a chosen status, not by writing a
 * number on the grant. Tests that read by recharge give their grants distinct recharge ids, so
 * that Only finds exactly one.
 */
#include "repository/gift/gift_grant_repository.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::GiftGrant;
using model::LocalMidnight;
using model::TimePoint;
using namespace std::chrono_literals;

class GiftGrantRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is nothing to seed, so repo_ stays null and the ids stay
        // 0.
        if (!Ready()) return;
        clock_.Set(LocalMidnight(2026, 3, 10) + 15h);
        repo_ = NewGiftGrantRepository(tdb_.db, clock_);
        member_ = testing::InsertMember(*tdb_.db, "13800000001");
        other_ = testing::InsertMember(*tdb_.db, "13800000002");
        // The order of these two inserts matters: lists sort by item id first, and the ordering
        // test expects the wax grant ahead of the wash ones.
        wax_ = testing::InsertItem(*tdb_.db, "打蜡", 5000, 4000);
        wash_ = testing::InsertItem(*tdb_.db, "洗车", 3000, 2500);
    }

    std::vector<uint64_t> IDs(const std::vector<GiftGrant>& grants) {
        std::vector<uint64_t> out;
        for (const auto& g : grants) out.push_back(g.ID);
        return out;
    }
    // Uses EXPECT because gtest's ASSERT macros return void and this returns a grant. If the
    // recharge has no grant the test fails but goes on with a blank one, so callers never read the
    // front of an empty list.
    GiftGrant Only(uint64_t rechargeID) {
        auto grants = repo_->ListByRechargeID(rechargeID);
        EXPECT_TRUE(grants && grants->size() == 1);
        return grants && !grants->empty() ? grants->front() : GiftGrant{};
    }
    // A failed Status from `fn` rolls back what it wrote, which the creation test relies on.
    Status InTx(const std::function<Status(platform::sql::Tx&)>& fn) { return tdb_.db->WithTx(fn); }

    // Declared before repo_, and so destroyed after it, because the repository keeps only a
    // reference to the clock. Setting it later changes the "today" of the same repository.
    base::FakeClock clock_;
    std::shared_ptr<GiftGrantRepository> repo_;
    uint64_t member_ = 0, other_ = 0, wax_ = 0, wash_ = 0;  // wax has the smaller id
    const TimePoint t0_ = LocalMidnight(2026, 1, 1) + 9h;
};

// The wash grants are inserted permanent first and soonest expiry last, the reverse of the
// expected order, so neither insertion order nor creation time could pass for the sort by expiry.
TEST_P(GiftGrantRepositoryTest, UsableGrantsComeFirstExpiryFirstOutAndAnExpiryDayIsStillUsable) {
    const uint64_t permanent = testing::InsertGrant(*tdb_.db, member_, wash_, 3, std::nullopt, t0_);
    const uint64_t dated = testing::InsertGrant(*tdb_.db, member_, wash_, 3, LocalMidnight(2026, 12, 31), t0_ + 1h);
    const uint64_t today = testing::InsertGrant(*tdb_.db, member_, wash_, 1, LocalMidnight(2026, 3, 10), t0_ + 2h);
    const uint64_t past = testing::InsertGrant(*tdb_.db, member_, wash_, 1, LocalMidnight(2026, 3, 9), t0_ + 3h);
    const uint64_t otherItem = testing::InsertGrant(*tdb_.db, member_, wax_, 2, std::nullopt, t0_ + 4h);
    // Another member's grant: it would make the full list below six long instead of five.
    testing::InsertGrant(*tdb_.db, other_, wash_, 9, std::nullopt, t0_);

    auto usable = repo_->ListByMember(member_, true);
    ASSERT_TRUE(usable) << usable.error().Text();
    // The smaller item first; then, within one item, the grant expiring
    // today, the one later this year, the permanent one.
    EXPECT_EQ(IDs(*usable), (std::vector<uint64_t>{otherItem, today, dated, permanent}));
    for (const auto& g : *usable) EXPECT_FALSE(g.Expired);

    auto all = repo_->ListByMember(member_, false);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 5u);
    bool sawPast = false;
    for (const auto& g : *all) {
        if (g.ID == past) {
            sawPast = true;
            EXPECT_TRUE(g.Expired);
        }
    }
    EXPECT_TRUE(sawPast);

    // At 01:00 on 11 March the local midnight is already past the expiry of 10 March, so the grant
    // that was usable at 15:00 the day before drops out.
    clock_.Set(LocalMidnight(2026, 3, 11) + 1h);  // the next day
    auto tomorrow = repo_->ListByMember(member_, true);
    ASSERT_TRUE(tomorrow);
    for (const auto& g : *tomorrow) EXPECT_NE(g.ID, today);
}

TEST_P(GiftGrantRepositoryTest, UsesComeBackWithACancelledOrDeletedBillButNotWithARefund) {
    struct Case {
        const char* status;
        bool deleted;
        int64_t left;
    };
    // Each case grants 5 uses and spends 3. A normal or refunded bill keeps them, leaving 5 - 3 =
    // 2; a cancelled one gives them back, leaving 5.
    const Case cases[] = {{"normal", false, 2}, {"canceled", false, 5}, {"refund", false, 2}, {"canceled", true, 5}};
    uint64_t recharge = 100;
    for (const auto& c : cases) {
        // Recharges 101 to 104, one per case, keep the grants of earlier cases out of Only.
        ++recharge;
        const uint64_t grant = testing::InsertGrant(*tdb_.db, member_, wash_, 5, std::nullopt, t0_, recharge);
        const uint64_t bill = testing::InsertBillSpending(*tdb_.db, member_, grant, wash_, 3, c.status);
        if (c.deleted) {
            ASSERT_TRUE(model::SoftDeleteByID<model::Bill>(*tdb_.db, bill, base::SystemClock().Now()));
        }
        GiftGrant g = Only(recharge);
        EXPECT_EQ(g.RemainingTimes, c.left) << c.status << (c.deleted ? " deleted" : "");
        EXPECT_EQ(g.UsedTimes, 5 - c.left) << c.status;
    }
}

TEST_P(GiftGrantRepositoryTest, AVoidedGrantKeepsItsSpentUsesHasNoneLeftAndNeverShowsExpired) {
    // Its last day, 1 February, is well before the clock's 10 March, so the grant would show as
    // expired if its status did not come first. With 2 of 5 uses spent, voiding must leave 0, not
    // the 3 that subtraction gives.
    const uint64_t grant = testing::InsertGrant(*tdb_.db, member_, wash_, 5, LocalMidnight(2026, 2, 1), t0_, 7);
    testing::InsertGrant(*tdb_.db, member_, wash_, 2, std::nullopt, t0_, 8);
    testing::InsertBillSpending(*tdb_.db, member_, grant, wash_, 2);
    ASSERT_TRUE(InTx([&](platform::sql::Tx& tx) { return voidGiftGrantsByRechargeTx(tx, clock_.Now(), 7, 1); }));
    ASSERT_TRUE(InTx([&](platform::sql::Tx& tx) { return voidGiftGrantsByRechargeTx(tx, clock_.Now(), 99, 1); }))
        << "a recharge without grants passes";

    GiftGrant g = Only(7);
    EXPECT_EQ(g.Status, model::GiftGrantStatus::kCanceled);
    EXPECT_EQ(g.UsedTimes, 2);
    EXPECT_EQ(g.RemainingTimes, 0);
    EXPECT_FALSE(g.Expired);
    EXPECT_EQ(g.CancelAdminID, 1u);
    ASSERT_TRUE(g.CanceledAt);
    EXPECT_EQ(Only(8).Status, model::GiftGrantStatus::kNormal) << "another recharge's grant stays";
}

TEST_P(GiftGrantRepositoryTest, AGrantOfADisabledOrDeletedItemStaysUsableButMarked) {
    const uint64_t disabled = testing::InsertItem(*tdb_.db, "停用项目", 100, 100, false);
    const uint64_t deleted = testing::InsertItem(*tdb_.db, "删除项目", 100, 100);
    // A deleted item is absent from the availability lookup while a disabled one is present as
    // false; both must end up as not available on the grant.
    ASSERT_TRUE(model::SoftDeleteByID<model::ConsumeItem>(*tdb_.db, deleted, base::SystemClock().Now()));
    testing::InsertGrant(*tdb_.db, member_, wash_, 1, std::nullopt, t0_);
    testing::InsertGrant(*tdb_.db, member_, disabled, 1, std::nullopt, t0_);
    testing::InsertGrant(*tdb_.db, member_, deleted, 1, std::nullopt, t0_);
    auto usable = repo_->ListByMember(member_, true);
    ASSERT_TRUE(usable);
    ASSERT_EQ(usable->size(), 3u);
    for (const auto& g : *usable) EXPECT_EQ(g.ItemAvailable, g.ConsumeItemID == wash_) << g.ConsumeItemID;
}

TEST_P(GiftGrantRepositoryTest, GrantsAreCreatedInInputOrderInTheCallersTransaction) {
    // Permanent first and dated second, so creation order and list order differ: `made` follows
    // the input, while the list puts the dated grant in front.
    const std::vector<GiftGrantCreateInput> inputs = {{wash_, "洗车", 5, std::nullopt},
                                                      {wash_, "洗车", 4, LocalMidnight(2026, 4, 10)}};
    std::vector<GiftGrant> made;
    ASSERT_TRUE(InTx([&](platform::sql::Tx& tx) -> Status {
        made = TL_TRY(createGiftGrantsTx(tx, clock_.Now(), member_, 42, 3, inputs));
        return Ok();
    }));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_LT(made[0].ID, made[1].ID);
    auto listed = repo_->ListByRechargeID(42);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->front().ID, made[1].ID) << "the dated grant comes first";
    EXPECT_EQ(listed->front().TotalTimes, 4);
    EXPECT_EQ(listed->back().AdminID, 3u);
    EXPECT_EQ(listed->back().Status, model::GiftGrantStatus::kNormal);

    // The inserts succeed before the callback fails, so an empty list for recharge 43 shows that
    // they went with the caller's rollback. A fresh recharge id keeps the two grants committed for
    // 42 out of the count.
    auto rolledBack = InTx([&](platform::sql::Tx& tx) -> Status {
        TL_TRY(createGiftGrantsTx(tx, clock_.Now(), member_, 43, 3, inputs));
        return Fail("stop");
    });
    ASSERT_FALSE(rolledBack);
    auto none = repo_->ListByRechargeID(43);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_P(GiftGrantRepositoryTest, TheCheckoutCheckRefusesGrantsThatChangedSincePricing) {
    const TimePoint today = model::Today(clock_);
    const uint64_t grant = testing::InsertGrant(*tdb_.db, member_, wash_, 5, LocalMidnight(2026, 3, 10), t0_, 1);
    const uint64_t voided = testing::InsertGrant(*tdb_.db, member_, wash_, 5, std::nullopt, t0_, 2);
    const uint64_t othersGrant = testing::InsertGrant(*tdb_.db, other_, wash_, 5, std::nullopt, t0_, 3);
    ASSERT_TRUE(InTx([&](platform::sql::Tx& tx) { return voidGiftGrantsByRechargeTx(tx, t0_, 2, 1); }));
    // Of 5 uses, 3 go to a normal bill and the cancelled bill's 1 does not count, so 2 are left
    // for the cases below.
    testing::InsertBillSpending(*tdb_.db, member_, grant, wash_, 3);
    testing::InsertBillSpending(*tdb_.db, member_, grant, wash_, 1, "canceled");

    // The check takes `today` as an argument, so a case can move the day without touching the
    // clock.
    struct Case {
        const char* name;
        std::vector<model::GiftAllocationInput> allocs;
        TimePoint today;
        std::string want;  // empty: passes
    };
    // The texts are spelled out instead of taken from the error constants, so a change to either
    // message fails here.
    const std::string unavailable = "赠送权益不可用或已作废", shortOf = "赠送次数不足，请刷新后重试";
    // An allocation reads as line index, grant, item, uses. Uses are summed per grant across
    // lines: 1 + 2 = 3 exceeds the 2 left, though each part alone would fit. Zero uses are refused
    // as too few, and `wash_ + 1000` names an item the grant is not for. One day on, the grant of
    // 10 March has expired, even for a single use.
    const Case cases[] = {
        {"none", {}, today, ""},
        {"what is left, on its expiry day", {{0, grant, wash_, 2}}, today, ""},
        {"split over two lines", {{0, grant, wash_, 1}, {1, grant, wash_, 2}}, today, shortOf},
        {"more than is left", {{0, grant, wash_, 3}}, today, shortOf},
        {"zero uses", {{0, grant, wash_, 0}}, today, shortOf},
        {"voided", {{0, voided, wash_, 1}}, today, unavailable},
        {"another member's", {{0, othersGrant, wash_, 1}}, today, unavailable},
        {"another item", {{0, grant, wash_ + 1000, 1}}, today, unavailable},
        {"missing", {{0, 9999, wash_, 1}}, today, unavailable},
        {"expired", {{0, grant, wash_, 1}}, today + 24h, unavailable},
    };
    for (const auto& c : cases) {
        // Each case gets its own transaction, and the check only reads, so no case uses up what
        // the next one counts on.
        auto st = InTx([&](platform::sql::Tx& tx) { return checkGiftAllocationsTx(tx, member_, c.allocs, c.today); });
        if (c.want.empty()) {
            EXPECT_TRUE(st) << c.name << ": " << st.error().Text();
        } else {
            // ASSERT ends the test here, because the next line reads an error that a passing
            // status does not have.
            ASSERT_FALSE(st) << c.name;
            EXPECT_EQ(st.error().Text(), c.want) << c.name;
        }
    }
}

TEST_P(GiftGrantRepositoryTest, UsesAreRecordedAgainstTheInsertedLines) {
    const uint64_t grant = testing::InsertGrant(*tdb_.db, member_, wash_, 5, std::nullopt, t0_);
    model::Bill b;
    b.MemberID = member_;
    b.AdminID = 1;
    ASSERT_TRUE(model::Insert(*tdb_.db, b, base::SystemClock().Now()));
    std::vector<model::BillItem> lines(2);
    // By reference, so that the id each insert assigns stays in `lines`; the recorded gift takes
    // its line id from there.
    for (auto& l : lines) {
        l.BillID = b.ID;
        l.ConsumeItemID = wash_;
        l.ItemName = "洗车";
        l.PriceType = model::PriceType(model::PriceType::kMember);
        ASSERT_TRUE(model::Insert(*tdb_.db, l, base::SystemClock().Now()));
    }
    ASSERT_TRUE(InTx([&](platform::sql::Tx& tx) {
        // Index 1 picks the second of the two lines, so a gift tied to the first line by mistake
        // would show in the id compared below.
        return createBillItemGiftsTx(tx, clock_.Now(), b.ID, lines, {{1, grant, wash_, 2}});
    }));
    auto uses = model::Select<model::BillItemGift>(*tdb_.db, "`bill_id` = ?", {b.ID});
    ASSERT_TRUE(uses);
    ASSERT_EQ(uses->size(), 1u);
    EXPECT_EQ(uses->front().BillItemID, lines[1].ID);
    EXPECT_EQ(uses->front().Times, 2);

    auto outside = InTx([&](platform::sql::Tx& tx) {
        // Two lines have indexes 0 and 1, so index 2 is just past the end; it must come back as an
        // error, not as a read outside the vector.
        return createBillItemGiftsTx(tx, clock_.Now(), b.ID, lines, {{2, grant, wash_, 1}});
    });
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().Text(), "赠送权益不可用或已作废");
}

// TEST_P bodies run only through an instantiation, which this supplies for the engines.
TL_INSTANTIATE_FOR_ENGINES(GiftGrantRepositoryTest);

}  // namespace
}  // namespace tellam::repository
