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
    http::Middleware assets_middleware{};

    LogFn log{};
    PanicHandler panic{};
    // Runs when the application quits, before the services' shutdown hooks.
    std::function<void()> on_shutdown{};

    // One running instance per user, with hand-over of a second launch.
    std::optional<SingleInstanceOptions> single_instance{};
    // The instance claimed before the application was made, so that a second
    // launch ends before its program builds anything; Run takes it instead
    // of claiming and hands its launches to single_instance's
    // on_second_launch. Null: Run claims with single_instance.
    std::shared_ptr<SingleInstance> claimed_instance{};

    // The web view's data folder; empty: the toolkit's default.
    std::filesystem::path webview_data_dir{};

    // Bound calls may run concurrently on up to this many threads.
    std::size_t max_call_threads = 32;
    // SIGTERM and SIGINT end the run as quitting would.
    bool handle_signals = true;
};

}  // namespace tellam::platform::shell
