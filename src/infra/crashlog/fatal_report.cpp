#include "infra/crashlog/fatal_report.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/assert.h"
#include "base/signal_stack.h"

namespace tellam::infra::crashlog {
namespace {

constexpr int kMaxReportFrames = 64;

std::atomic<int> g_fd{-1};
// "pid=1234", formatted at installation: nothing in a signal handler may
// allocate or format.
char g_pid[32];
std::atomic<size_t> g_pid_len{0};

struct FatalSignal {
    int sig;
    const char* name;
};
// SIGTRAP is how the web engine's allocator and assertions stop the
// process; SIGSYS is a system call refused by a seccomp filter.
constexpr FatalSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
    {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},
};

void WriteFd(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void WriteBoth(const char* data, size_t len) {
    int fd = g_fd.load();
    if (fd >= 0) WriteFd(fd, data, len);
    WriteFd(STDERR_FILENO, data, len);
}

void WriteBoth(const char* text) { WriteBoth(text, std::strlen(text)); }

void WriteHeader(const char* what) {
    WriteBoth("=== FATAL ");
    WriteBoth(what);
    WriteBoth(" ");
    WriteBoth(g_pid, g_pid_len.load());
    WriteBoth(" ===\n");
}

void WriteBacktrace() {
    void* frames[kMaxReportFrames];
    int depth = ::backtrace(frames, kMaxReportFrames);
    int fd = g_fd.load();
    if (fd >= 0) ::backtrace_symbols_fd(frames, depth, fd);
    ::backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

extern "C" void OnFatalSignal(int sig) {
    const char* name = "signal";
    for (const auto& s : kSignals) {
        if (s.sig == sig) name = s.name;
    }
    WriteHeader(name);
    WriteBacktrace();
    // SA_RESETHAND restored the default action and SA_NODEFER lets the signal
    // through at once, so this ends the process as the signal would have.
    ::raise(sig);
}

[[noreturn]] void OnTerminate() {
    WriteHeader("std::terminate");
    if (std::exception_ptr ep = std::current_exception()) {
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            WriteBoth("uncaught exception: ");
            WriteBoth(e.what());
            WriteBoth("\n");
        } catch (...) {
            WriteBoth("uncaught exception of a type not derived from std::exception\n");
        }
    }
    WriteBacktrace();
    // The abort must not be reported a second time by the SIGABRT handler.
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// A broken TL_ASSERT: its report under a header of its own, then the
// backtrace; the process aborts when this returns.
void OnAssertion(const char* report, size_t len) {
    WriteHeader("assertion");
    WriteBoth(report, len);
    WriteBacktrace();
    // The abort must not be reported a second time by the SIGABRT handler.
    ::signal(SIGABRT, SIG_DFL);
}

void FormatPid() {
    char digits[24];
    int n = 0;
    for (long pid = ::getpid(); pid > 0 && n < 20; pid /= 10) digits[n++] = static_cast<char>('0' + pid % 10);
    size_t len = 0;
    for (const char* p = "pid="; *p; ++p) g_pid[len++] = *p;
    while (n > 0) g_pid[len++] = digits[--n];
    g_pid_len.store(len);
}

}  // namespace

Status InstallFatalReport(int fd) {
    FormatPid();
    // The first backtrace() loads libgcc, which allocates; do it now and not
    // inside a signal handler.
    void* warmup[1];
    (void)::backtrace(warmup, 1);

    // The installing thread's own; every thread the program starts sets up
    // its own the same way. Without one the handlers still run for every
    // fault but a stack overflow, so a failure here is not fatal.
    base::UseSignalStack();

    struct sigaction sa{};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const auto& s : kSignals) {
        if (::sigaction(s.sig, &sa, nullptr) != 0) return Fail(Error::FromErrno("设置信号处理失败", errno));
    }
    std::set_terminate(OnTerminate);
    base::SetAssertionSink(OnAssertion);
    g_fd.store(fd);
    return Ok();
}

void DetachFatalReport() { g_fd.store(-1); }

}  // namespace tellam::infra::crashlog
