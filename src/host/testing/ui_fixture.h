#pragma once

// Test aids for the desktop host's menu, hotkeys and tray: a headless
// application with a configuration in a temporary folder, an in-memory login
// and a recorded log. Included by tests only.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "platform/shell/app.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/shell/testdata/test_support.h"
#include "testing/temp_dir.h"

namespace tellam::host::testing {

namespace shell = platform::shell;

// Application events the program emitted, in order.
class EventLog {
public:
    void Listen(shell::App& app, const std::string& name) {
        app.On(name, [this](const shell::Event& e) {
            std::lock_guard lock(mu_);
            events_.emplace_back(e.name, e.data);
        });
    }
    std::vector<std::pair<std::string, nlohmann::json>> Events() const {
        std::lock_guard lock(mu_);
        return events_;
    }
    // Waits for the n-th event (counting from 1).
    bool WaitCount(std::size_t n) const {
        return shell::testing::WaitFor([&] { return Events().size() >= n; });
    }

private:
    mutable std::mutex mu_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        cfg = infra::config::Config::Open(dir.path() / "config.yaml").value();
        sessions = std::make_shared<infra::session::SessionManager>(log, std::filesystem::path());
        NewApplication({});
    }

    // A fresh application with this command line (after the program path).
    void NewApplication(std::vector<std::string> args) {
        app.reset();
        shell::AppOptions opts;
        opts.args = std::move(args);
        opts.handleSignals = false;
        auto b = std::make_unique<shell::headless::HeadlessBackend>();
        backend = b.get();
        app = shell::NewApp(std::move(opts), std::move(b)).value();
        events.Listen(*app, "menu-navigate");
        events.Listen(*app, "user-modal-open");
    }

    shell::Window CreateMain() {
        shell::WindowOptions w;
        w.name = "main";
        return app->CreateWindow(w).value();
    }

    void Login(std::string role, uint64_t id = 7) {
        ASSERT_TRUE(sessions->Set(infra::session::Session{id, "user", "店员", std::move(role), {}}));
    }
    void Logout() { ASSERT_TRUE(sessions->Clear()); }

    // Records with this message, parsed.
    std::vector<nlohmann::ordered_json> Logged(std::string_view msg) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink->Records()) {
            if (r["msg"] == msg) out.push_back(r);
        }
        return out;
    }

    tellam::testing::TempDir dir;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink, infra::logger::Level::Debug);
    std::shared_ptr<infra::config::Config> cfg;
    std::shared_ptr<infra::session::SessionManager> sessions;
    EventLog events;  // outlives the application, whose listeners write to it
    shell::headless::HeadlessBackend* backend = nullptr;
    std::shared_ptr<shell::App> app;
};

}  // namespace tellam::host::testing
