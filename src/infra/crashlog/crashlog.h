#pragma once

#include <cxxabi.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "infra/logger/logger.h"

// The crash log and the task starter every background task goes through: an
// exception that escapes a task is written to "crash.log" and to the log, and
// the program keeps running.
namespace tellam::infra::crashlog {

// Opens "crash.log" in the folder of the log file, writes the start header
// ("=== 应用启动 <time> pid=<pid> version=<version> ===") and makes the file a
// destination of the fatal-error report. Called first thing in main; a
// failure leaves the program running without a crash log.
[[nodiscard]] Status Install();

// The crash log's full path, empty before a successful Install.
std::filesystem::path Path();

// Records a caught failure: a panic record in the crash log (at most 50 a
// process, then one closing line) and, with a logger, an Error record
// "panic 已拦截，应用继续运行" with `task`, `error` and `stack` in the log.
void Report(const std::shared_ptr<logger::Logger>& log, std::string_view task, const Error& err,
            std::string_view stack);

// The current thread's call stack as text, one frame a line, without the
// frames of this function.
std::string CaptureStack();

// Reports the exception being handled under `task`. Call only inside a catch
// handler. The stack is taken here, so it shows where the exception was
// caught, not where it was thrown: C++ keeps no stack with an exception.
// A thrown tellam::Error is used as it is, a std::exception or a text gives
// an error with that text, any other value one naming its type.
void ReportCurrentException(const std::shared_ptr<logger::Logger>& log, std::string_view task);

// Runs `fn` and reports whatever it throws under `task` instead of letting it
// escape; for callbacks and steps that must not end their thread.
template <class F>
void Guard(const std::shared_ptr<logger::Logger>& log, std::string_view task, F&& fn) {
    try {
        std::forward<F>(fn)();
    } catch (abi::__forced_unwind&) {
        // Thread cancellation unwinds with an exception that must go on.
        throw;
    } catch (...) {
        ReportCurrentException(log, task);
    }
}

// Starts `fn` as a detached background task under Guard and returns at once.
void Go(std::shared_ptr<logger::Logger> log, std::string task, std::move_only_function<void()> fn);

}  // namespace tellam::infra::crashlog
