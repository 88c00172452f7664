/*
 * Pins down the card rules with tables of cases: expiry days, status and days left, permission to
 * use, and descriptions written and split again. Date() and Card() build the inputs from plain
 * text, and the loops compare results with texts such as "pending" or "dailyLimit", so the
 * spelling of those values is fixed here as well. Most loop checks print data from their row,
 * which tells one failing case from another. Each test builds its own cards.
 */
#include "model/times_card_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace tellam::model {
namespace {

using D = TimesCardDuration;
using Reason = TimesCardUnusableReason;

// value() takes for granted that the text parses, so the literals have to be valid dates.
TimePoint Date(std::string_view text) { return ParseDate(text).value(); }

// The expiry day is passed in, not worked out from the tier, so the two need not agree. The card
// covers all items and has id 12, 10 uses and no daily limit until a test changes that.
TimesCard Card(std::string_view duration, std::string_view start, std::optional<std::string_view> expire,
               int64_t total = 10, int64_t daily = 0) {
    TimesCard c;
    c.ID = 12;
    c.Duration = D(duration);
    c.StartDate = Date(start);
    if (expire) c.ExpireDate = Date(*expire);
    c.TotalTimes = total;
    c.DailyLimit = daily;
    c.AllItems = true;
    return c;
}

TEST(TimesCardRulesTest, TiersTurnAStartIntoAnExpiryDay) {
    struct Case {
        std::string_view duration;
        std::string_view start;
        int64_t customDays;
        std::optional<std::string_view> want;  // none: permanent
    };
    // The first rows aim at days the target month lacks, so 2024-01-31 becomes 2024-02-29 in a
    // leap year and 2025-01-31 becomes 2025-02-28. In the day tiers the start counts: day7 from
    // 2024-12-28 adds 6 days and ends on 2025-01-03.
    const Case cases[] = {
        {"month", "2024-01-31", 0, "2024-02-29"},    {"month", "2025-01-31", 0, "2025-02-28"},
        {"quarter", "2024-11-30", 0, "2025-02-28"},  {"year", "2024-02-29", 0, "2025-02-28"},
        {"month", "2025-03-15", 0, "2025-04-15"},    {"day1", "2024-05-01", 0, "2024-05-01"},
        {"day3", "2024-05-01", 0, "2024-05-03"},     {"day7", "2024-12-28", 0, "2025-01-03"},
        {"halfMonth", "2024-02-20", 0, "2024-03-05"}, {"day15", "2024-02-20", 0, "2024-03-05"},
        {"custom", "2024-05-01", 1, "2024-05-01"},   {"custom", "2024-01-01", 3650, "2033-12-28"},
        {"custom", "2025-01-01", 45, "2025-02-14"},  {"permanent", "2024-05-01", 0, std::nullopt},
        {"day7", "2024-05-01", 99, "2024-05-07"},     // custom days only count for "custom"
    };
    for (const auto& c : cases) {
        auto got = ExpireDate(D(c.duration), Date(c.start), c.customDays);
        ASSERT_TRUE(got) << c.duration << ": " << got.error().Text();
        if (!c.want) {
            EXPECT_FALSE(*got) << c.duration;
        } else {
            ASSERT_TRUE(*got) << c.duration;
            EXPECT_EQ(FormatDate(**got), *c.want) << c.duration << " from " << c.start;
            // The rules compare time points directly, so an expiry at another hour would upset the
            // test for the last valid day.
            EXPECT_EQ(**got, NormalizeDate(**got)) << "a local midnight";
        }
    }

    // The message carries the unknown text, yet Is() still matches the plain error it wraps.
    auto unknown = ExpireDate(D("week"), Date("2024-05-01"), 0);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().Text(), "计次卡有效期档位不合法: week");
    EXPECT_TRUE(unknown.error().Is(ErrTimesCardDurationUnknown));
    for (int64_t days : {0, -3}) {
        auto bad = ExpireDate(D("custom"), Date("2024-05-01"), days);
        ASSERT_FALSE(bad);
        EXPECT_TRUE(bad.error().Is(ErrTimesCardCustomDays)) << bad.error().Text();
    }
    auto far = ExpireDate(D("custom"), Date("2024-05-01"), INT64_MAX);
    ASSERT_FALSE(far);
    EXPECT_TRUE(far.error().Is(ErrDateOutOfRange));
    // The 366-day check leads to 2262-06-02, which the calendar functions are expected to refuse.
    EXPECT_TRUE(ExpireDate(D("year"), Date("2261-06-01"), 0).error().Is(ErrDateOutOfRange));
}

TEST(TimesCardRulesTest, TierNamesAndLengths) {
    EXPECT_EQ(Label(D("day1")), "1天");
    EXPECT_EQ(Label(D("halfMonth")), "半月");
    EXPECT_EQ(Label(D("quarter")), "3个月");
    EXPECT_EQ(Label(D("custom")), "自定义");
    EXPECT_EQ(Label(D("permanent")), "永久");
    EXPECT_EQ(Label(D("week")), "week") << "a text that is no tier is shown as it is";
    EXPECT_EQ(Days(D("day15")), 15);
    EXPECT_EQ(Days(D("halfMonth")), 15);
    EXPECT_EQ(Days(D("month")), 0);
    EXPECT_TRUE(IsPermanent(D("permanent")));
    EXPECT_FALSE(IsPermanent(D("year")));
}

TEST(TimesCardRulesTest, StatusAndDaysLeftAroundTheValidDays) {
    // A "day7" card from 2024-05-02 through 2024-05-08.
    TimesCard card = Card("day7", "2024-05-02", "2024-05-08");
    struct Case {
        std::string_view day;
        int64_t used;
        std::string_view status;
        bool active;
        int64_t daysLeft;
    };
    // The card allows 10 uses, so 9 used on the last day is active and 10 is exhausted. The bool
    // speaks of the dates alone, which is why the exhausted row still has true.
    const Case cases[] = {
        {"2024-05-01", 0, "pending", false, 7},   // not started: its whole length
        {"2024-05-02", 0, "active", true, 7},
        {"2024-05-08", 9, "active", true, 1},     // the expiry day is still a day
        {"2024-05-08", 10, "exhausted", true, 1},
        {"2024-05-09", 0, "expired", false, 0},
        {"2024-05-09", 10, "expired", false, 0},  // expired before used up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusOn(card, Date(c.day), c.used), c.status) << c.day << " " << c.used;
        EXPECT_EQ(IsActiveOn(card, Date(c.day)), c.active) << c.day;
        EXPECT_EQ(RemainingDays(card, Date(c.day)), (TimesCardDaysLeft{c.daysLeft, false})) << c.day;
    }
    card.DeletedAt = 1714600000;
    EXPECT_EQ(StatusOn(card, Date("2024-05-03"), 0), "voided");
    EXPECT_EQ(UnusableReason(card, Date("2024-05-03"), 1, 0, 0), "") << "the void mark is not looked at";

    // With no expiry date the count stays 0, and the flag is what tells this card from one that
    // has run out, even before its start day.
    TimesCard forever = Card("permanent", "2024-05-02", std::nullopt);
    EXPECT_EQ(StatusOn(forever, Date("2099-01-01"), 3), "active");
    EXPECT_EQ(RemainingDays(forever, Date("2024-05-01")), (TimesCardDaysLeft{0, true}));

    // The card is still voided at this point, and Remaining() counts without looking at that. 12
    // used of 10 gives 0, not -2.
    EXPECT_EQ(Remaining(card, 3), 7);
    EXPECT_EQ(Remaining(card, 12), 0);
}

TEST(TimesCardRulesTest, WhetherUsesMayBeMade) {
    TimesCard card = Card("month", "2024-05-01", "2024-06-01", 10, 2);
    card.AllItems = false;
    card.Items = {{0, {}, 12, 3, "洗车"}, {0, {}, 12, 5, "打蜡"}};
    const TimePoint on = Date("2024-05-10");
    struct Case {
        std::string_view day;
        uint64_t item;
        int64_t count, usedTotal, usedToday;
        std::string_view one;    // UnusableReason
        std::string_view batch;  // CheckUse with `count`
    };
    // 8 used plus 2 meets both limits exactly and passes. A batch of 3 makes 11 of 10 and also
    // exceeds the daily 2; the total is reported because it is tested first. In the last row a
    // 64-bit sum would overflow, as INT64_MAX is added to 1 use already made.
    const Case cases[] = {
        {"2024-05-10", 3, 2, 8, 0, "", ""},
        {"2024-05-10", 3, 3, 8, 0, "", "totalExhausted"},
        {"2024-05-10", 5, 1, 3, 1, "", ""},
        {"2024-05-10", 5, 2, 3, 1, "", "dailyLimit"},
        {"2024-05-10", 3, 0, 0, 0, "", "totalExhausted"},
        {"2024-05-10", 3, -1, 0, 0, "", "totalExhausted"},
        {"2024-05-10", 4, 1, 10, 2, "itemScope", "itemScope"},  // scope before counts
        {"2024-05-10", 3, 1, 10, 0, "totalExhausted", "totalExhausted"},
        {"2024-05-10", 3, 1, 5, 2, "dailyLimit", "dailyLimit"},
        {"2024-04-30", 4, 1, 0, 0, "pending", "pending"},      // dates before scope
        {"2024-06-02", 4, 1, 0, 0, "expired", "expired"},
        {"2024-06-01", 3, 1, 0, 0, "", ""},                    // usable on its expiry day
        {"2024-05-10", 3, INT64_MAX, 1, 0, "", "totalExhausted"},
    };
    for (const auto& c : cases) {
        const TimePoint day = Date(c.day);
        EXPECT_EQ(UnusableReason(card, day, c.item, c.usedTotal, c.usedToday), c.one) << c.day << " " << c.item;
        EXPECT_EQ(CheckUse(card, day, c.item, c.count, c.usedTotal, c.usedToday), c.batch)
            << c.day << " " << c.item << " ×" << c.count;
    }
    EXPECT_TRUE(CoversItem(card, 5));
    EXPECT_FALSE(CoversItem(card, 4));
    // The item list still holds just 3 and 5, and the flag overrides it.
    card.AllItems = true;
    EXPECT_TRUE(CoversItem(card, 4));
    // 0 switches the daily test off, so 40 uses today do not matter.
    card.DailyLimit = 0;
    EXPECT_EQ(CheckUse(card, on, 4, 2, 0, 40), "") << "no daily limit";
}

TEST(TimesCardRulesTest, DescriptionsSplitBackIntoNameAndDetail) {
    TimesCard wash = Card("month", "2025-03-15", "2025-04-15");
    wash.Name = "洗车卡 #12";
    // No name is set, so the description is written with the default name of id 7.
    TimesCard nameless = Card("permanent", "2025-03-15", std::nullopt, 5);
    nameless.ID = 7;
    TimesCard dotted = Card("year", "2025-01-01", "2026-01-01");
    // The name holds the separator itself. A split at the first one would find no use count behind
    // it and lose the name.
    dotted.Name = "洗车 · 精洗卡 #3";
    TimesCard custom = Card("custom", "2025-01-01", "2025-02-14", 3);
    custom.CustomDays = 45;
    custom.Name = "次卡 #9";
    struct Case {
        const TimesCard* card;
        std::string_view desc, name, detail;
    };
    const Case cases[] = {
        {&wash, "洗车卡 #12 · 10次·1个月卡 2025-03-15~2025-04-15", "洗车卡 #12", "10次·1个月卡 2025-03-15~2025-04-15"},
        {&nameless, "计次卡 #7 · 5次·永久卡", "计次卡 #7", "5次·永久卡"},
        {&dotted, "洗车 · 精洗卡 #3 · 10次·1年卡 2025-01-01~2026-01-01", "洗车 · 精洗卡 #3",
         "10次·1年卡 2025-01-01~2026-01-01"},
        {&custom, "次卡 #9 · 3次·自定义45天卡 2025-01-01~2025-02-14", "次卡 #9", "3次·自定义45天卡 2025-01-01~2025-02-14"},
    };
    // The literal texts are both the expected output of Describe() and the input of the split,
    // which closes the round trip. The id is a fallback and changes nothing while a name is found.
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(*c.card), c.desc);
        EXPECT_EQ(SplitTimesCardDesc(c.desc), (TimesCardDescParts{std::string(c.name), std::string(c.detail)}));
        EXPECT_EQ(timesCardDisplayParts(c.card->ID, c.desc),
                  (TimesCardDescParts{std::string(c.name), std::string(c.detail)}));
        EXPECT_EQ(TimesCardNameFromDesc(c.card->ID, c.desc), c.name);
    }
    EXPECT_EQ(DisplayName(nameless), "计次卡 #7");
    EXPECT_EQ(DurationText(custom), "自定义45天");
    EXPECT_EQ(DurationText(wash), "1个月");
    EXPECT_EQ(TimesCardName("年卡", 4), "年卡 #4");
}

// The snapshot columns hold 255 characters: a name near that length gives
// way, cut between characters, and the detail after it stays whole.
TEST(TimesCardRulesTest, ADescriptionFitsItsColumnWhateverTheNamesLength) {
    const std::string detail = "10次·1个月卡 2025-03-15~2025-04-15";
    struct Case {
        std::string name;
        size_t keptName;  // characters of the name in the description
    };
    // What the name may keep beside " · " and the detail.
    const size_t room = 255 - base::CodePointCount(" · " + detail);
    // 240 characters that alternate between one and three bytes in UTF-8, 480 bytes in all, so a
    // limit counted in bytes would cut in the wrong place.
    std::string mixed;
    for (int i = 0; i < 240; ++i) mixed += i % 2 ? "洗" : "a";
    // The detail with its separator takes 33 characters, which leaves 222: names of 3 and 200 stay
    // whole, those of 240 and 254 are cut to 222.
    const Case cases[] = {
        {"洗车卡", 3},
        {std::string(200, 'a'), 200},
        {std::string(254, 'a'), room},
        {[] { std::string s; for (int i = 0; i < 254; ++i) s += "洗"; return s; }(), room},
        {mixed, room},
    };
    for (const auto& c : cases) {
        TimesCard card = Card("month", "2025-03-15", "2025-04-15");
        card.Name = c.name;
        const std::string desc = Describe(card);
        EXPECT_LE(base::CodePointCount(desc), kCardDescMaxChars) << c.name.size();
        const auto parts = SplitTimesCardDesc(desc);
        EXPECT_EQ(parts.Detail, detail) << c.name.size();
        EXPECT_EQ(parts.Name, base::FirstCodePoints(c.name, c.keptName)) << c.name.size();
    }
}

TEST(TimesCardRulesTest, TextsThatAreNoDescriptionStayWhole) {
    struct Case {
        std::string_view desc, detail;
    };
    // A split needs a name, the separator and digits followed by "次·". Where one is absent the
    // whole text comes back as the detail, trimmed, with the wide space U+3000 removed too.
    const Case cases[] = {
        {"会员卡", "会员卡"},
        {"  会员卡 \u3000", "会员卡"},
        {" · 5次·永久卡", "· 5次·永久卡"},           // nothing before its only separator (after trimming)
        {"洗车卡 · 永久卡", "洗车卡 · 永久卡"},        // no use count after it
        {"洗车卡 · 次·永久卡", "洗车卡 · 次·永久卡"},  // "次·" without digits
        {"洗车卡 · 5次永久卡", "洗车卡 · 5次永久卡"},  // digits without "次·"
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTimesCardDesc(c.desc), (TimesCardDescParts{"", std::string(c.detail)})) << c.desc;
    }
    EXPECT_TRUE(isTimesCardDescDetail("10次·1年卡"));
    EXPECT_FALSE(isTimesCardDescDetail("次·1年卡"));
    EXPECT_FALSE(isTimesCardDescDetail("a10次·"));

    EXPECT_EQ(TimesCardNameFromDesc(12, ""), "计次卡 #12");
    EXPECT_EQ(TimesCardNameFromDesc(0, ""), "");
    // A text that is no description gives no name, and id 0 has no default, so the result is
    // empty.
    EXPECT_EQ(TimesCardNameFromDesc(0, "会员卡"), "");
    EXPECT_EQ(timesCardDisplayParts(12, ""), (TimesCardDescParts{"计次卡 #12", ""}));
    // A bare detail is kept as it is, and the name comes from the id.
    EXPECT_EQ(timesCardDisplayParts(12, "10次·1年卡"), (TimesCardDescParts{"计次卡 #12", "10次·1年卡"}));
    EXPECT_EQ(timesCardDisplayParts(0, " 会员卡 "), (TimesCardDescParts{"", "会员卡"}));
}

}  // namespace
}  // namespace tellam::model
