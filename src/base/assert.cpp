/*
 * Turns a failed assertion into one line of text, hands it to the installed sink or else to
 * standard error, and aborts. The sink is an atomic pointer, so installing or reading it needs no
 * lock even while the process is failing.
 */
#include "base/assert.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tellam::base {
namespace {

std::atomic<AssertionSink> g_sink{nullptr};

void WriteToStderr(const char* report, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(STDERR_FILENO, report, len);
        // A signal can interrupt the write before any byte is out, so the same bytes are tried
        // again. Other errors end the attempt, and the abort still follows.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        report += n;
        len -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void SetAssertionSink(AssertionSink sink) { g_sink.store(sink); }

void AssertionFailed(const char* condition, std::source_location where) {
    // Formatted on the stack: the heap may be what is broken.
    char report[1024];
    int n = std::snprintf(report, sizeof report, "assertion failed: %s at %s:%u in %s\n", condition,
                          where.file_name(), static_cast<unsigned>(where.line()), where.function_name());
    // snprintf returns the length the whole text would have had. A report of 1500 characters is
    // cut to 1023, what the buffer holds before its terminator; a negative result gives an empty
    // report.
    std::size_t len = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof report - 1);
    AssertionSink sink = g_sink.load();
    (sink != nullptr ? sink : &WriteToStderr)(report, len);
    std::abort();
}

}  // namespace tellam::base
