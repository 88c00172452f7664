// The argument rules the tools share.
#include "infra/connector/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/time_text.h"

namespace tellam::infra::connector {
namespace {

// The local date of a local midnight, as the tools write it.
std::string Day(TimePoint t) { return base::FormatTimeText(t).substr(0, 10); }

// Each row goes through ParseDate with the start label; refused rows must carry the full message,
// not merely fail.
TEST(ConnectorDates, ReadOnlyRealCalendarDays) {
    struct Case {
        std::string text;
        std::string day;  // empty: none; "!": refused
    };
    // 2024 is a leap year and 2023 is not, so the same 29 February is read once and refused once.
    // A one-digit month and a trailing time fail on length, slashes on the separator test.
    const std::vector<Case> cases = {
        {"2024-02-29", "2024-02-29"}, {" 2024-03-01 ", "2024-03-01"}, {"", ""}, {"   ", ""},
        {"2024-02-30", "!"},          {"2023-02-29", "!"},           {"2024-13-01", "!"},
        {"2024-1-05", "!"},           {"2024/01/05", "!"},           {"2024-01-05T00:00", "!"},
    };
    for (const Case& c : cases) {
        auto got = ParseDate(c.text, kStartDateLabel);
        if (c.day == "!") {
            // ASSERT leaves the test at once, so error() is read only from a result that did fail.
            ASSERT_FALSE(got) << c.text;
            EXPECT_EQ(got.error().Text(), "开始日期格式不正确，应为 YYYY-MM-DD");
            continue;
        }
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->has_value(), !c.day.empty()) << c.text;
        // The outer result holds an optional day. The expectation above does not stop the test, so
        // this guard keeps an empty day from being dereferenced.
        if (*got) {
            EXPECT_EQ(Day(**got), c.day);
            EXPECT_EQ(base::FormatTimeText(**got).substr(10, 9), "T00:00:00") << "local midnight";
        }
    }
    // The start is readable, so the message has to carry the end's label.
    auto end = ValidateDateRange("2024-01-01", "2024-02-30");
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().Text(), "结束日期格式不正确，应为 YYYY-MM-DD");
    // An open end or start leaves nothing to compare and passes.
    EXPECT_TRUE(ValidateDateRange("2024-01-01", ""));
    EXPECT_TRUE(ValidateDateRange("", "2024-01-01"));
    EXPECT_TRUE(ValidateDateRange("2024-01-01", "2024-01-01"));
    auto reversed = ValidateDateRange("2024-01-02", "2024-01-01");
    ASSERT_FALSE(reversed);
    EXPECT_EQ(reversed.error().Text(), "开始日期不能晚于结束日期");
}

TEST(ConnectorKeyword, IsTrimmedAndHeldToFiftyCharacters) {
    // The character takes three bytes in UTF-8, so a limit counted in bytes would refuse this
    // keyword at 150.
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "张";
    // With its blanks the text has 53 characters; it passes because trimming comes before
    // counting.
    auto ok = NormalizeKeyword("  " + fifty + "\t");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, fifty);
    auto long_ = NormalizeKeyword(fifty + "三");
    ASSERT_FALSE(long_);
    EXPECT_EQ(long_.error().Text(), "关键词过长，最多 50 个字");
}

// The cases take 2024-06-15 as today, which needs a process zone where 02:00 UTC already falls on
// that day.
TEST(ConnectorSummaryRange, FillsMissingEndsWithTodayAndHoldsTo366Days) {
    // 2024-06-15 10:00 in the shop's zone.
    base::FakeClock clock(*base::ParseTimeText("2024-06-15T10:00:00+08:00"));
    struct Case {
        std::string start, end;
        std::string first, last;  // "!" + message: refused
    };
    // The leap year 2024 fills exactly 366 days and passes; one day more is refused. A start of
    // 2024-06-16 without an end is compared with today and so counts as reversed.
    const std::vector<Case> cases = {
        {"", "", "2024-06-15", "2024-06-15"},
        {"2024-06-01", "", "2024-06-01", "2024-06-15"},
        {"", "2024-03-03", "2024-03-03", "2024-03-03"},
        {"2024-01-01", "2024-12-31", "2024-01-01", "2024-12-31"},
        {"2024-01-01", "2025-01-01", "!统计区间不能超过 366 天", ""},
        {"2024-06-16", "", "!开始日期不能晚于结束日期", ""},
        {"2024-05-02", "2024-05-01", "!开始日期不能晚于结束日期", ""},
        {"2024-02-30", "", "!开始日期格式不正确，应为 YYYY-MM-DD", ""},
    };
    for (const Case& c : cases) {
        auto r = ResolveSummaryRange(c.start, c.end, clock);
        if (c.first.starts_with('!')) {
            ASSERT_FALSE(r) << c.start << ".." << c.end;
            EXPECT_EQ(r.error().Text(), c.first.substr(1));
            continue;
        }
        // The streamed error() is evaluated only when the assertion fails, that is, when there is
        // an error to read.
        ASSERT_TRUE(r) << c.start << ".." << c.end << ": " << r.error().Text();
        EXPECT_EQ(Day(r->first), c.first);
        EXPECT_EQ(Day(r->last), c.last);
    }
}

TEST(ConnectorPaging, OutOfRangeValuesAreCorrectedNotRefused) {
    struct Case {
        int64_t page, size, wantPage, wantSize;
    };
    // Page and size are corrected independently: {2, -1} keeps its page and takes the default
    // size, while {7, 50} sits on the upper limit and stays as it is.
    for (const Case& c : std::vector<Case>{{0, 500, 1, 50}, {-3, 0, 1, 20}, {2, -1, 2, 20}, {7, 50, 7, 50}, {1, 1, 1, 1}}) {
        const Paging p = NormalizePaging(c.page, c.size);
        EXPECT_EQ(p.page, c.wantPage) << c.page << "/" << c.size;
        EXPECT_EQ(p.pageSize, c.wantSize) << c.page << "/" << c.size;
    }
}

}  // namespace
}  // namespace tellam::infra::connector
