#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "host/desktop_app.h"
#include "host/foreground/presenter.h"
#include "host/windowpool/timers.h"
#include "platform/shell/backend.h"
#include "platform/shell/embedded_files.h"
#include "platform/shell/single_instance.h"
#include "platform/tts/backend.h"

namespace tellam::app {

// What the program's start is made of beyond the configuration: the command
// line, the window shell's backend and what tests replace.
struct Options {
    std::vector<std::string> args;  // the command line after the program path
    // Makes the window shell's backend when the application is first needed.
    std::function<Result<std::unique_ptr<platform::shell::Backend>>()> backend;
    std::function<std::shared_ptr<host::foreground::Presenter>()> presenter;  // empty: none
    const platform::shell::EmbeddedBundle* pages = nullptr;  // null: the bundle built into the program
    // The order in which the bound services reach the shell changes from
    // start to start; tests fix it with a seed.
    std::optional<std::uint32_t> shuffleSeed;
    std::shared_ptr<host::windowpool::Timers> timers;  // null: real timers
    // "Now" and local midnight for every component; null: the system clock.
    // It must outlive the run.
    const base::Clock* clock = nullptr;
    // Opens the speech engine, on the speech worker's thread; empty: a
    // recording that speaks nothing.
    std::function<Result<std::unique_ptr<platform::tts::Backend>>(platform::tts::WarnFn)> speechBackend;
    bool singleInstance = true;
    std::filesystem::path instanceDir;  // empty: the runtime folder
    // Claimed by Main before the build; null: the shell claims when it runs.
    std::shared_ptr<platform::shell::SingleInstance> instance;
    bool handleSignals = true;
    // A run with a display: the login window is made first, so that the web
    // engine starts while the services are built (HostArea::PrepareLoginWindow).
    bool loginFirst = false;
    // Test aid: the update schedule's first delay, minimum gap and interval
    // all this short, so that a test sees automatic checks within seconds.
    std::optional<std::chrono::milliseconds> updaterPace;
    // Test aid: the LAN address the phone web server reports instead of the
    // interfaces' (headless runs only); empty: the interfaces'.
    std::string lanAddress;
    // Development aid: every trace entry of the start, and when the
    // application started and each window first showed, on standard error
    // with its time ("--trace-startup").
    bool traceStartup = false;
    // Test aid: called (on a shell thread) once the application runs.
    std::function<void(host::DesktopApp&)> onStarted;
};

}  // namespace tellam::app
