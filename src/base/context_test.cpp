/*
 * Tests that a context ends at the earlier of its own and its parent's deadline, and that a cancel
 * call ends the context and its descendants but not the ones above it.
 */
#include "base/context.h"

#include <gtest/gtest.h>

#include <thread>

namespace tellam::base {
namespace {

using namespace std::chrono_literals;

TEST(Context, EndsAtItsDeadlineOrTheEarlierOneOfItsParent) {
    const auto bg = Context::Background();
    EXPECT_FALSE(bg.Err());
    EXPECT_FALSE(bg.Deadline());
    const auto parent = bg.WithTimeout(50ms);
    const auto child = parent.WithTimeout(1h);
    EXPECT_EQ(child.Deadline(), parent.Deadline());
    // The 60s only bounds the wait: the parent's 50ms deadline should end it long before.
    EXPECT_TRUE(child.WaitUntil(Context::Clock::now() + 60s));
    ASSERT_TRUE(child.Err());
    EXPECT_TRUE(child.Err()->Is(ErrDeadlineExceeded));
    EXPECT_TRUE(parent.Err()->Is(ErrDeadlineExceeded));
    EXPECT_FALSE(bg.Err());
}

TEST(Context, CancellingReachesChildrenNotParents) {
    const auto parent = Context::Background().WithTimeout(1h);
    auto [ctx, cancel] = parent.WithCancel();
    const auto grandchild = ctx.WithTimeout(1h);
    // Nothing has ended yet, so the 10ms run out and the wait reports false; after the cancel the
    // same kind of wait reports true.
    EXPECT_FALSE(grandchild.WaitUntil(Context::Clock::now() + 10ms));
    std::thread t([c = cancel] { c(); });
    EXPECT_TRUE(grandchild.WaitUntil(Context::Clock::now() + 60s));
    t.join();
    EXPECT_TRUE(grandchild.Err()->Is(ErrCanceled));
    EXPECT_FALSE(parent.Err());
    cancel();  // again: nothing changes
    EXPECT_TRUE(ctx.Err()->Is(ErrCanceled));
    // A child of an ended context is born ended.
    EXPECT_TRUE(ctx.WithTimeout(1h).Err()->Is(ErrCanceled));
}

}  // namespace
}  // namespace tellam::base
