/*
 * Checks the card controller's reads against cards and bills set up by the fixture's helpers. Each
 * test adds its rows, calls List, Get or ListForItem on `c_` and compares the answer with what
 * those rows add up to. The dates hang on a today of 10 March 2026: uses billed on the 9th are not
 * today's, and a card starting on the 11th is still pending.
 */
#include "controller/timescard/testing/times_card_controller_fixture.h"

namespace tellam::controller {
namespace {

// The same fixture under a suite name of its own: a fixture class is one
// per suite across the program.
class TimesCardReadTest : public TimesCardControllerTest {};

TEST_P(TimesCardReadTest, ListPagesTenNewestFirstEachWithItsUses) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(AddCard(TimesCardRow().From(Day(3, 1))));
    // Three uses today and two yesterday read below as 5 used, 3 of them today, and 5 left of the
    // card's 10.
    Use(ids[11], 3);
    testing::InsertCardBill(*db_, member_, ids[11], 2, 3000, Day(3, 9));  // yesterday's
    // More uses than the card holds: nothing left, and used up.
    const uint64_t over = AddCard(TimesCardRow().Uses(2).From(Day(3, 1)));
    // Three uses on a card of two: the remainder stops at 0 instead of reading -1.
    Use(over, 3);

    // Page 0 and page size 0 are answered with the first ten. That page holds `over`, then ids[11]
    // down to ids[3].
    auto page = c_->List({0, 0, 0, {}, {}});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 13);
    ASSERT_EQ(page->List.size(), 10u);
    EXPECT_EQ(page->List[0].ID, over);
    EXPECT_EQ(std::tuple(page->List[0].UsedTotal, page->List[0].RemainingTotal, page->List[0].Status),
              std::tuple(int64_t{3}, int64_t{0}, std::string("exhausted")));
    EXPECT_EQ(page->List[1].ID, ids[11]);
    EXPECT_EQ(std::tuple(page->List[1].UsedTotal, page->List[1].UsedToday, page->List[1].RemainingTotal),
              std::tuple(int64_t{5}, int64_t{3}, int64_t{5}));
    EXPECT_EQ(std::tuple(page->List[2].UsedTotal, page->List[2].UsedToday), std::tuple(int64_t{0}, int64_t{0}));

    // Ten of the 13 cards are on page one, which leaves ids[2], ids[1] and ids[0] here, the oldest
    // last.
    auto second = c_->List({2, 10, member_, {}, {}});
    ASSERT_TRUE(second) << second.error().Text();
    ASSERT_EQ(second->List.size(), 3u);
    EXPECT_EQ(second->List[2].ID, ids[0]);
}

TEST_P(TimesCardReadTest, ACardReadsWithItsMemberOperatorAndStatusOfToday) {
    const uint64_t id = AddCard(TimesCardRow().From(Day(3, 1)));
    const uint64_t wash = testing::InsertItem(*db_, "洗车", 3000, 2500);
    // Starts one day after today, which is what makes it pending, and covers the wash item alone.
    const uint64_t scoped = AddCard(TimesCardRow().From(Day(3, 11)).Through(Day(4, 10)).For({wash}));

    auto got = c_->Get(id);
    ASSERT_TRUE(got) << got.error().Text();
    const nlohmann::json j = *got;
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    std::vector<std::string> order = {"id", "name", "createdAt", "updatedAt", "memberId", "member", "duration",
                                      "customDays", "startDate", "expireDate", "totalTimes", "usedTotal",
                                      "remainingTotal", "dailyLimit", "usedToday", "allItems", "items", "openAmount",
                                      "cashPay", "payChannel", "remark", "adminId", "admin", "status", "voidRemark",
                                      "voidAdmin", "voidedAt"};
    // Both sides are sorted, so this pins the set of keys and not their order. A field added to
    // the answer or dropped from it fails here.
    std::sort(keys.begin(), keys.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(keys, order);
    EXPECT_EQ(j["name"], "洗车卡");
    EXPECT_EQ(j["member"], (nlohmann::json{{"id", member_}, {"nickname", "小王"}, {"phone", "13800001111"},
                                           {"wechatId", ""}}));
    EXPECT_EQ(j["admin"]["id"], 1);
    EXPECT_EQ(j["items"], nlohmann::json::array()) << "all items: an empty list";
    EXPECT_EQ(j["payChannel"], "cash") << "stored without a channel";
    EXPECT_EQ(j["status"], "active");
    for (const char* k : {"expireDate", "voidAdmin", "voidedAt"}) EXPECT_TRUE(j[k].is_null()) << k;

    auto later = c_->Get(scoped);
    ASSERT_TRUE(later) << later.error().Text();
    EXPECT_EQ(later->Status, "pending");
    ASSERT_EQ(later->Items.size(), 1u);
    EXPECT_EQ(later->Items[0].ConsumeItemID, wash);
    EXPECT_EQ(later->ExpireDate, Day(4, 10));

    EXPECT_EQ(c_->Get(0).error().Text(), "计次卡ID不能为空");
    // The id that read well above is refused once the card is void.
    testing::VoidTimesCard(*db_, id);
    EXPECT_EQ(c_->Get(id).error().Text(), "计次卡不存在或已作废");
}

TEST_P(TimesCardReadTest, ListForItemPutsTheUsableCardsFirst) {
    const uint64_t wash = testing::InsertItem(*db_, "洗车", 3000, 2500);
    const uint64_t wax = testing::InsertItem(*db_, "打蜡", 8000, 6000);
    const uint64_t waxOnly = AddCard(TimesCardRow().From(Day(3, 1)).Through(Day(3, 20)).For({wax}));
    const uint64_t any = AddCard(TimesCardRow().From(Day(3, 1)));

    // A card that cannot pay for the item stays in the answer and says why; an empty reason marks
    // a usable one. Here `waxOnly` does not cover the wash, so it comes second with "itemScope".
    auto got = c_->ListForItem({member_, wash});
    ASSERT_TRUE(got) << got.error().Text();
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ(std::tuple((*got)[0].Card.ID, (*got)[0].Reason), std::tuple(any, std::string()));
    EXPECT_EQ(std::tuple((*got)[1].Card.ID, (*got)[1].Reason), std::tuple(waxOnly, std::string("itemScope")));

    // A member id with no cards gives an empty list and not an error.
    auto none = c_->ListForItem({member_ + 1, wash});
    ASSERT_TRUE(none) << none.error().Text();
    EXPECT_TRUE(none->empty());
}

TL_INSTANTIATE_FOR_ENGINES(TimesCardReadTest);

}  // namespace
}  // namespace tellam::controller
