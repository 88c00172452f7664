/*
 * Checks the range rule against a fixed "now", so the default dates do not depend on the day the
 * tests run. One table covers accepted and refused inputs, and a second test looks at the
 * exclusive end and the day list built from it.
 */
#include "service/report/stats_range.h"

#include <gtest/gtest.h>

namespace tellam::service {
namespace {

using namespace std::chrono_literals;

struct RangeCase {
    const char* start;
    const char* end;
    const char* wantStart;  // nullptr: refused with `refusal`
    const char* wantEnd;
    // The loop branches on this pointer, not on wantStart: a refused row has to set it, while a
    // row left at null must name both wanted dates.
    const Error* refusal = nullptr;
};

// "Today" is 2024-06-15 afternoon local time.
const model::TimePoint kRangeNow = model::LocalMidnight(2024, 6, 15) + 15h + 30min;

TEST(StatsRangeTest, ReadsTheDaysAndRefusesWithItsTwoErrors) {
    const RangeCase cases[] = {
        {"", "", "2024-05-17", "2024-06-15"},
        {"", "2024-03-31", "2024-03-02", "2024-03-31"},
        {"2024-05-01", "2024-05-01", "2024-05-01", "2024-05-01"},
        {"2024-01-01", "2024-12-31", "2024-01-01", "2024-12-31"},  // 366 days, into the future
        {"2023-01-01", "2024-01-01", "2023-01-01", "2024-01-01"},  // 366 days
        {"2023-01-01", "2024-01-02", nullptr, nullptr, &ErrStatsRangeTooLong},
        {"2024-05-02", "2024-05-01", nullptr, nullptr, &ErrStatsRangeReversed},
        {"2024-02-30", "2024-03-01", nullptr, nullptr, &ErrStatsRangeReversed},
        {"2024-05-01", "2024-02-30", nullptr, nullptr, &ErrStatsRangeReversed},
        {"2024/05/01", "", nullptr, nullptr, &ErrStatsRangeReversed},
        {"", "2024/05/01", nullptr, nullptr, &ErrStatsRangeReversed},
        {"2024-07-01", "", nullptr, nullptr, &ErrStatsRangeReversed},  // after today, the default end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        auto r = normalizeBalanceStatsRange(c.start, c.end, kRangeNow);
        if (c.refusal != nullptr) {
            // A failed ASSERT leaves the whole test, so the rows after it are not run.
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.error().Is(*c.refusal)) << r.error().Text();
            continue;
        }
        ASSERT_TRUE(r) << r.error().Text();
        EXPECT_EQ(r->StartDate, c.wantStart);
        EXPECT_EQ(r->EndDate, c.wantEnd);
        EXPECT_EQ(r->Start, *model::ParseDate(c.wantStart));
        EXPECT_EQ(r->End, *model::AddCalendarDays(*model::ParseDate(c.wantEnd), 1));
    }
}

TEST(StatsRangeTest, EndsAtTheMidnightAfterTheLastDay) {
    auto r = normalizeBalanceStatsRange("2024-03-01", "2024-03-31", kRangeNow);
    ASSERT_TRUE(r);
    EXPECT_EQ(model::FormatDate(r->End), "2024-04-01");
    // Normalising a midnight changes nothing, so equality shows that End has no time of day.
    EXPECT_EQ(r->End, model::NormalizeDate(r->End));
    // DaysOf stops before End, so 2024-04-01 is not counted.
    EXPECT_EQ(DaysOf(r->Start, r->End).size(), 31u);
}

}  // namespace
}  // namespace tellam::service
