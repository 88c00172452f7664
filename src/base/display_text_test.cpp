/*
 * Compares formatted amounts and local times with exact strings; the time cases hold only when the
 * process runs in the zone they name.
 */
#include "base/display_text.h"

#include <limits>

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

TEST(DisplayTextTest, YuanFromFen) {
    struct Case {
        int64_t fen;
        const char* want;
    } cases[] = {
        {0, "0.00"},         {5, "0.05"},
        {-5, "-0.05"},       {-250, "-2.50"},
        {12345, "123.45"},   {100, "1.00"},
        {std::numeric_limits<int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatYuan(c.fen), c.want) << c.fen;
}

TEST(DisplayTextTest, LocalTimes) {
    // 2024-03-07 09:05:04 in Asia/Shanghai (the tests' zone).
    const auto t = std::chrono::system_clock::from_time_t(1709773504) + std::chrono::milliseconds(900);
    // The 900 extra milliseconds must not round the second up to 05.
    EXPECT_EQ(FormatLocalMinute(t), "2024-03-07 09:05");
    EXPECT_EQ(FormatLocalSecond(t), "2024-03-07 09:05:04");
}

}  // namespace
}  // namespace tellam::base
