/*
 * Checks the order in which gift grants are spent, how the uses are spread over bill lines, and
 * how a grant's expiry and remaining uses are worked out. Small builders fill just the fields
 * these rules read. The allocation tests pass grants already in spending order, since sorting is a
 * separate step with its own test. Amounts are in fen.
 */
#include "model/gift_allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "model/dates.h"

namespace tellam::model {
namespace {

using namespace std::chrono_literals;

// `left` fills both the total and the remaining uses, so the grant starts unused and
// ComputeRemaining need not be called before allocating.
GiftGrant Grant(uint64_t id, uint64_t item, std::optional<TimePoint> expire, TimePoint created, int64_t left = 5) {
    GiftGrant g;
    g.ID = id;
    g.ConsumeItemID = item;
    g.ExpireDate = expire;
    g.CreatedAt = created;
    g.TotalTimes = left;
    g.RemainingTimes = left;
    return g;
}

// Reduces grants to their ids, so a wrong order shows up as a short list in the failure message.
std::vector<uint64_t> IDs(const std::vector<GiftGrant>& grants) {
    std::vector<uint64_t> out;
    for (const auto& g : grants) out.push_back(g.ID);
    return out;
}

TEST(SortGrantsFEFO, ItemThenDatedBeforePermanentThenEarlierExpiryThenCreationThenID) {
    const TimePoint t0 = LocalMidnight(2026, 3, 1);
    const TimePoint june = LocalMidnight(2026, 6, 30), may = LocalMidnight(2026, 5, 31);
    std::vector<GiftGrant> grants = {
        Grant(1, 7, std::nullopt, t0),       // permanent
        Grant(2, 7, june, t0 + 1h),          // later expiry
        Grant(3, 3, std::nullopt, t0 + 5h),  // another item with a smaller id
        Grant(4, 7, may, t0 + 3h),           // same expiry as 5, created later
        Grant(6, 7, may, t0 + 2h),           // same expiry and creation as 5, larger id
        Grant(5, 7, may, t0 + 2h),
    };
    sortGrantsFEFO(grants);
    // Item 3 comes before item 7. Within item 7 the May grants lead: 5 and 6 were created before
    // 4, and 5 beats 6 by id. June's 2 follows, and permanent 1 is last although it is the oldest.
    EXPECT_EQ(IDs(grants), (std::vector<uint64_t>{3, 5, 6, 4, 2, 1}));
}

BillItem Line(uint64_t item, int64_t quantity, int64_t price) {
    BillItem l;
    l.ConsumeItemID = item;
    l.Quantity = quantity;
    l.UnitPrice = price;
    return l;
}

// A line of 3 over grants of 2 (expiring first) and 5 uses.
TEST(AllocateGiftsFIFO, TheRequestLimitsTheUsesTakenInGrantOrder) {
    const TimePoint t0 = LocalMidnight(2026, 3, 1);
    const std::vector<GiftGrant> grants = {Grant(10, 1, LocalMidnight(2026, 4, 1), t0, 2),
                                           Grant(11, 1, std::nullopt, t0, 5)};
    struct Case {
        const char* name;
        GiftRequests requested;
        std::vector<GiftAllocationInput> allocations;
        int64_t lineTimes;
    };
    // Each expected allocation reads line index, grant id, item id, uses. Without a limit the
    // line's 3 units take 2 uses from grant 10 and the last one from grant 11; a request for 9 is
    // still capped by the quantity.
    const Case cases[] = {
        {"absent", {}, {{0, 10, 1, 2}, {0, 11, 1, 1}}, 3},
        {"as many as possible", {{1, -1}}, {{0, 10, 1, 2}, {0, 11, 1, 1}}, 3},
        {"one", {{1, 1}}, {{0, 10, 1, 1}}, 1},
        {"more than the quantity", {{1, 9}}, {{0, 10, 1, 2}, {0, 11, 1, 1}}, 3},
        {"none", {{1, 0}}, {}, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because allocating adds to GiftTimes and leftovers would
        // distort the next case.
        std::vector<BillItem> lines = {Line(1, 3, 500)};
        auto got = allocateGiftsFIFO(grants, lines, c.requested);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->Allocations, c.allocations) << c.name;
        EXPECT_EQ(lines[0].GiftTimes, c.lineTimes) << c.name;
        EXPECT_EQ(got->Total, c.lineTimes * 500) << c.name;
        if (c.lineTimes == 0) {
            // A line that gets no gift uses has no entry in Lines, not an entry with zeros.
            EXPECT_TRUE(got->Lines.empty()) << c.name;
        } else {
            EXPECT_EQ(got->Lines, (std::vector<GiftLine>{{1, c.lineTimes, c.lineTimes * 500}})) << c.name;
        }
    }
}

TEST(AllocateGiftsFIFO, LinesWithoutGrantsAndSpentGrantsAreLeftAlone) {
    const TimePoint t0 = LocalMidnight(2026, 3, 1);
    // Grant 10 has no uses left, so the line for item 1 finds a grant but takes nothing from it;
    // item 3 has no grant at all.
    const std::vector<GiftGrant> grants = {Grant(10, 1, std::nullopt, t0, 0), Grant(11, 2, std::nullopt, t0, 4)};
    std::vector<BillItem> lines = {Line(1, 2, 100), Line(3, 1, 100), Line(2, 1, 300)};
    auto got = allocateGiftsFIFO(grants, lines, {});
    ASSERT_TRUE(got);
    // The index 2 is the position in the full cart: skipped lines still count.
    EXPECT_EQ(got->Allocations, (std::vector<GiftAllocationInput>{{2, 11, 2, 1}}));
    EXPECT_EQ(got->Total, 300);
    EXPECT_EQ(lines[0].GiftTimes, 0);
    EXPECT_EQ(lines[2].GiftTimes, 1);
}

TEST(AllocateGiftsFIFO, AnAmountOutOfRangeFailsInsteadOfWrapping) {
    const std::vector<GiftGrant> grants = {Grant(10, 1, std::nullopt, TimePoint{}, 3)};
    // Three uses at half the int64 maximum come to about 1.5 times what the type can hold, so the
    // multiplication has to report an error.
    std::vector<BillItem> lines = {Line(1, 3, std::numeric_limits<int64_t>::max() / 2)};
    auto got = allocateGiftsFIFO(grants, lines, {});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Text(), "金额超出可处理范围");
}

TEST(GiftGrant, ExpiresOnlyAfterItsLastDayAndAVoidedGrantHasNothingLeft) {
    GiftGrant g = Grant(1, 1, LocalMidnight(2026, 3, 5), TimePoint{}, 5);
    // The expiry date itself is still a usable day; the grant counts as expired from the next one.
    EXPECT_FALSE(g.ExpiredOn(LocalMidnight(2026, 3, 5)));
    EXPECT_TRUE(g.ExpiredOn(LocalMidnight(2026, 3, 6)));
    // 5 total less 7 used would be -2; the result is held at 0.
    g.UsedTimes = 7;
    g.ComputeRemaining();
    EXPECT_EQ(g.RemainingTimes, 0);
    // RemainingTimes is a stored result, so it must be computed again after each change: 5 less 3
    // gives 2.
    g.UsedTimes = 3;
    g.ComputeRemaining();
    EXPECT_EQ(g.RemainingTimes, 2);
    // Cancelling overrides the arithmetic: the same counts that gave 2 now give 0.
    g.Status = GiftGrantStatus(GiftGrantStatus::kCanceled);
    g.ComputeRemaining();
    EXPECT_EQ(g.RemainingTimes, 0);
}

}  // namespace
}  // namespace tellam::model
