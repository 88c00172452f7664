#pragma once

#include <cstddef>
#include <source_location>

// TL_ASSERT(condition): for programmer errors only, never for anything a user,
// a file or the database can cause (those are Errors). A false condition
// reports itself with its place and ends the process with SIGABRT. Unlike
// assert(3) it stays on in release builds: a broken invariant must not run on.
#define TL_ASSERT(condition)      \
    (static_cast<bool>(condition) \
         ? static_cast<void>(0)   \
         : ::tellam::base::AssertionFailed(#condition, std::source_location::current()))

namespace tellam::base {

// Writes one report of a broken assertion. The process aborts when it
// returns, so it runs in a state nothing can be trusted in: write(2) only, no
// allocation, no locks.
using AssertionSink = void (*)(const char* report, std::size_t len);

// Where the report goes: standard error by default; the crash log installs
// itself (infra/crashlog) so that the report also lands in its file, with a
// backtrace. Null restores the default.
void SetAssertionSink(AssertionSink sink);

// What TL_ASSERT calls: "assertion failed: <condition> at <file>:<line> in
// <function>" to the sink, then abort.
[[noreturn]] void AssertionFailed(const char* condition, std::source_location where);

}  // namespace tellam::base
