/*
 * Checks that a broken assertion prints its report and dies by SIGABRT, and that a holding one
 * evaluates its condition just once.
 */
#include "base/assert.h"

#include <csignal>

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

TEST(AssertDeathTest, ABrokenAssertionReportsItselfAndAborts) {
    // This style runs the test binary afresh for the dying statement instead of only forking,
    // which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int stock = 2;
    EXPECT_EXIT(TL_ASSERT(stock == 3), ::testing::KilledBySignal(SIGABRT),
                "assertion failed: stock == 3 at .*src/base/assert_test.cpp:[0-9]+ in .*TestBody");
}

TEST(Assert, AHoldingAssertionEvaluatesItsConditionOnce) {
    int evaluated = 0;
    TL_ASSERT(++evaluated == 1);
    EXPECT_EQ(evaluated, 1);
}

}  // namespace
}  // namespace tellam::base
