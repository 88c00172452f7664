/*
 * Turns an exception caught in a task into an Error with a stack and records it in the crash file
 * and the log. Go starts a thread that runs the task under Guard; a throw leads to
 * ReportCurrentException, which has to run while the exception is still being handled, and from
 * there to Report. The file and its count live in CrashFile::Default().
 */
#include "infra/crashlog/crashlog.h"

#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/signal_stack.h"
#include "infra/crashlog/crash_file.h"
#include "infra/sysinfo/paths.h"
#include "tellam/build_info.h"

namespace tellam::infra::crashlog {
namespace {

constexpr int kMaxFrames = 64;

std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that cannot be demangled is returned unchanged; otherwise the buffer comes from
    // malloc and is freed here.
    if (status != 0 || out == nullptr) return name;
    std::string s = out;
    std::free(out);
    return s;
}

// "file(symbol+0x10) [0x...]" with the symbol demangled when there is one.
std::string DemangleFrame(std::string_view frame) {
    size_t open = frame.find('(');
    // Searching from the bracket skips a plus in the file name, as in "libstdc++.so.6(". For
    // "app(_Z3foov+0x10)" open is 3 and plus is 11, so the 7 characters "_Z3foov" become "foo()";
    // "app(+0x10)" has no symbol and stays as it is.
    size_t plus = frame.find('+', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
        return std::string(frame);
    }
    std::string symbol(frame.substr(open + 1, plus - open - 1));
    return std::string(frame.substr(0, open + 1)) + Demangle(symbol.c_str()) + std::string(frame.substr(plus));
}

Error CurrentExceptionError() {
    try {
        // Rethrows the exception being handled so that the catch clauses can sort it by type.
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error::New(e.what());
    } catch (const std::string& s) {
        return Error::New(s);
    } catch (const char* s) {
        return Error::New(s != nullptr ? s : "");
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return Error::New(fmt::format("未知类型的异常（{}）", type != nullptr ? Demangle(type->name()) : "?"));
    }
}

}  // namespace

Status Install() { return CrashFile::Default().Install(sysinfo::LogFile(), build::kVersion); }

std::filesystem::path Path() { return CrashFile::Default().Path(); }

void Report(const std::shared_ptr<logger::Logger>& log, std::string_view task, const Error& err,
            std::string_view stack) {
    // The file's lock is released before the logger is called, and a panic past the file's limit
    // still reaches the log.
    CrashFile::Default().WritePanic(task, err, stack);
    if (log) {
        log->Error("panic 已拦截，应用继续运行",
                   {{"task", std::string(task)}, {"error", err}, {"stack", std::string(stack)}});
    }
}

std::string CaptureStack() {
    void* frames[kMaxFrames];
    int depth = ::backtrace(frames, kMaxFrames);
    char** symbols = ::backtrace_symbols(frames, depth);
    std::string out;
    // Frame 0 is this function.
    for (int i = 1; i < depth; ++i) {
        if (!out.empty()) out += '\n';
        out += fmt::format("#{} ", i - 1);
        out += symbols != nullptr ? DemangleFrame(symbols[i]) : fmt::format("{}", frames[i]);
    }
    // One block holds both the array and its strings, so a single free releases them.
    std::free(symbols);
    return out;
}

void ReportCurrentException(const std::shared_ptr<logger::Logger>& log, std::string_view task) {
    // Outside a handler the rethrow below would end the process.
    if (!std::current_exception()) return;
    Report(log, task, CurrentExceptionError(), CaptureStack());
}

void Go(std::shared_ptr<logger::Logger> log, std::string task, std::move_only_function<void()> fn) {
    try {
        // log and task are copied, not moved, because the handler below needs them if the thread
        // cannot start. The signal stack is set up before fn runs so that a stack overflow in it
        // can be reported.
        std::thread([log, task, fn = std::move(fn)]() mutable {
            base::UseSignalStack();
            Guard(log, task, fn);
        }).detach();
    } catch (const std::system_error& e) {
        if (log) log->Error("后台任务启动失败", {{"task", task}, {"error", Error::New(e.what())}});
    }
}

}  // namespace tellam::infra::crashlog
