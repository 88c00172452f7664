#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/http.h"
#include "platform/shell/event_registry.h"
#include "platform/shell/log.h"
#include "platform/shell/single_instance.h"

namespace tellam::platform::shell {

struct AppOptions {
    std::string name = "tellam";  // also the autostart entry's name
    std::string description{};      // shown where the desktop names the program
    std::vector<std::string> args{};  // this launch's command line after the program path

    // The registry filled at program initialisation; null: an empty one.
    std::shared_ptr<EventRegistry> events{};

    // The page bundle, and one middleware in front of it (for "/uploads/").
    http::Handler assets{};
    http::Middleware assetsMiddleware{};

    LogFn log{};
    PanicHandler panic{};
    // Runs when the application quits, before the services' shutdown hooks.
    std::function<void()> onShutdown{};

    // One running instance per user, with hand-over of a second launch.
    std::optional<SingleInstanceOptions> singleInstance{};
    // The instance claimed before the application was made, so that a second
    // launch ends before its program builds anything; Run takes it instead
    // of claiming and hands its launches to singleInstance's
    // onSecondLaunch. Null: Run claims with singleInstance.
    std::shared_ptr<SingleInstance> claimedInstance{};

    // The web view's data folder; empty: the toolkit's default.
    std::filesystem::path webviewDataDir{};

    // Bound calls may run concurrently on up to this many threads.
    std::size_t maxCallThreads = 32;
    // SIGTERM and SIGINT end the run as quitting would.
    bool handleSignals = true;
};

}  // namespace tellam::platform::shell
