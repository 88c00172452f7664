#pragma once

// Test aids for the window shell: the Echo service, a running headless
// application and polling helpers. Included by tests only.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/app.h"
#include "platform/shell/headless/headless_backend.h"

namespace tellam::platform::shell::testing {

// Polls `pred` until it holds or `timeout` passes. The default is generous:
// a passing wait returns as soon as `pred` holds, and a loaded machine can
// keep a worker thread off the processor for seconds.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

// The service the shell tests call. `runs` counts method bodies that ran.
struct Echo {
    std::atomic<int> runs{0};
    std::latch pair{2};

    BoundService Service() {
        BoundService s("Echo");
        s.Bind("Ping", [this](const CallContext&, std::string word) {
            ++runs;
            return "pong:" + word;
        });
        s.Bind("Add", [this](const CallContext&, int a, int b) {
            ++runs;
            return a + b;
        });
        s.Bind("Window", [](const CallContext& ctx) { return ctx.window; });
        s.Bind("Size", [](const CallContext&, std::string text) { return static_cast<int64_t>(text.size()); });
        // Fails with a structured payload, as a validation error would.
        s.Bind("Fail", [this](const CallContext&, std::string why) -> Result<int> {
            ++runs;
            return Fail(Error::WithPayload(why, nlohmann::json{{"errors", {{{"field", "name"}, {"message", why}}}}}));
        });
        s.Bind("Plain", [](const CallContext&) -> Status { return Fail("普通错误"); });
        s.Bind("Nothing", [](const CallContext&) -> Status { return Ok(); });
        s.Bind("Throw", [](const CallContext&) -> int { throw std::runtime_error("boom"); });
        // Returns only when a second call arrives meanwhile: proves concurrency.
        s.Bind("Pair", [this](const CallContext&) {
            pair.count_down();
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!pair.try_wait()) {
                if (std::chrono::steady_clock::now() > deadline) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        });
        return s;
    }
};

// Log lines and panics collected from an application.
struct Recorder {
    std::mutex mu;
    std::vector<std::string> logs;
    std::vector<PanicInfo> panics;

    LogFn Log() {
        return [this](LogLevel, std::string_view msg, const nlohmann::json& attrs) {
            std::lock_guard lock(mu);
            logs.push_back(std::string(msg) + " " + attrs.dump());
        };
    }
    PanicHandler Panic() {
        return [this](const PanicInfo& p) {
            std::lock_guard lock(mu);
            panics.push_back(p);
        };
    }
    bool Logged(std::string_view part) {
        std::lock_guard lock(mu);
        for (const auto& l : logs) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t PanicCount() {
        std::lock_guard lock(mu);
        return panics.size();
    }
};

// A headless application whose run loop runs on its own thread (its UI
// thread); the test thread talks to it as bound methods and background
// threads would.
class RunningApp {
public:
    RunningApp(AppOptions opts, headless::HeadlessOptions hopts, const std::function<void(App&)>& setup) {
        std::promise<void> ready;
        auto ready_future = ready.get_future();
        ui_ = std::thread([&, opts = std::move(opts), hopts = std::move(hopts)]() mutable {
            auto backend = std::make_unique<headless::HeadlessBackend>(std::move(hopts));
            backend_ = backend.get();
            auto app = NewApp(std::move(opts), std::move(backend));
            if (!app) {
                result_.set_value(app.error());
                ready.set_value();
                return;
            }
            app_ = *app;
            if (setup) setup(*app_);
            app_->On(std::string(kApplicationStarted), [this](const Event&) { started_ = true; });
            ready.set_value();
            auto st = app_->Run();
            result_.set_value(st ? std::optional<Error>() : std::optional<Error>(st.error()));
        });
        ready_future.wait();
        result_future_ = result_.get_future().share();
    }
    ~RunningApp() { Stop(); }

    App& app() { return *app_; }
    std::shared_ptr<App> shared() { return app_; }
    headless::HeadlessBackend& backend() { return *backend_; }
    bool WaitStarted() {
        return WaitFor([this] { return started_.load() || Finished(); });
    }
    bool Finished() { return result_future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // The run's outcome once it ended: nullopt for success.
    std::optional<Error> Result() { return result_future_.get(); }

    std::optional<Error> Stop() {
        if (ui_.joinable()) {
            if (app_) app_->Quit();
            ui_.join();
        }
        return result_future_.valid() ? result_future_.get() : std::nullopt;
    }

private:
    std::thread ui_;
    std::shared_ptr<App> app_;
    headless::HeadlessBackend* backend_ = nullptr;
    std::atomic<bool> started_{false};
    std::promise<std::optional<Error>> result_;
    std::shared_future<std::optional<Error>> result_future_;
};

}  // namespace tellam::platform::shell::testing
