#pragma once

#include "base/error.h"

namespace tellam::infra::crashlog {

// Makes `fd` the second destination (besides standard error) of the report
// written when the process dies: a std::terminate handler and handlers for
// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS write a header
// line and a backtrace (a broken TL_ASSERT its report between the two), then
// end the process with the signal's default action. The handlers only use
// write(2) and backtrace_symbols_fd, with the process id formatted
// beforehand, so they are safe inside a signal.
//
// The handlers run on the failing thread's alternate signal stack, so a
// stack overflow is reported too, on the installing thread and on every
// thread that called base::UseSignalStack (each thread the program starts
// does). Threads the toolkit and the web engine start for themselves have
// none: an overflow there dies without a report.
[[nodiscard]] Status InstallFatalReport(int fd);

// Stops writing fatal reports to the descriptor given before (standard error
// still receives them); call before closing it.
void DetachFatalReport();

}  // namespace tellam::infra::crashlog
