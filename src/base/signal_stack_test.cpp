/*
 * Checks on a fresh thread that UseSignalStack installs an alternate stack once and that a second
 * call leaves it in place.
 */
#include "base/signal_stack.h"

#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

// With a null first argument sigaltstack changes nothing and only reports the thread's present
// setting.
stack_t Current() {
    stack_t ss{};
    EXPECT_EQ(::sigaltstack(nullptr, &ss), 0);
    return ss;
}

TEST(SignalStack, AThreadHasOneOnlyOnceItAsksAndKeepsTheSameOne) {
    std::thread([] {
        EXPECT_NE(Current().ss_flags & SS_DISABLE, 0) << "new threads start without one";
        ASSERT_TRUE(UseSignalStack());
        stack_t first = Current();
        EXPECT_EQ(first.ss_flags & SS_DISABLE, 0);
        EXPECT_GE(first.ss_size, 64u * 1024u);
        ASSERT_TRUE(UseSignalStack());
        EXPECT_EQ(Current().ss_sp, first.ss_sp);
    }).join();
}

}  // namespace
}  // namespace tellam::base
