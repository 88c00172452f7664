#pragma once

// The real program as a child process of a test, over data and runtime
// folders of its own that outlive a restart.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/temp_dir.h"

namespace tellam::testing {

class ProgramProcess {
public:
    ProgramProcess();
    // Kills a program still running.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // "tellam", built beside the test programs.
    static std::filesystem::path Program();
    // Runs a copy of the program at `path` instead.
    void UseProgram(std::filesystem::path path) { program_ = std::move(path); }

    // Starts the program with `args`; false (with a test failure) when it cannot be spawned.
    [[nodiscard]] bool Start(const std::vector<std::string>& args = {});
    // SIGTERM, then waits; the exit code, or -1 when it did not end in
    // time or was ended by a signal.
    int Terminate(std::chrono::seconds patience = std::chrono::seconds(15));
    bool Running();
    // Waits for the program to end by itself: its exit code, or -1 when it
    // was ended by a signal or still runs after `patience`.
    int WaitForExit(std::chrono::seconds patience);
    // Another launch of the program over the same data and runtime folders,
    // waited for: its exit code, or -1 when it was ended by a signal or did
    // not end within `patience` (it is killed then).
    int LaunchAgain(const std::vector<std::string>& args, std::chrono::seconds patience = std::chrono::seconds(15));

    // XDG_CONFIG_HOME/tellam.
    std::filesystem::path DataDir() const { return config_.path() / "tellam"; }
    // The text of a file of the data folder; empty when missing.
    std::string DataFile(std::string_view name) const;
    // The messages of "logs/app.log", in order.
    std::vector<std::string> LogMessages() const;
    // Waits until "logs/app.log" holds a record with this message; false
    // when none came within `patience` or the program ended first.
    bool WaitForLog(std::string_view message, std::chrono::seconds patience = std::chrono::seconds(30));

private:
    pid_t Spawn(const std::vector<std::string>& args);

    TempDir config_;
    TempDir runtime_;
    std::filesystem::path program_;
    pid_t pid_ = -1;
};

// The program without a display, its window shell's bridge on a free
// loopback port: pages' calls are made as the pages make them.
class BridgedProgram {
public:
    // Starts the program and waits for its "bridge.json"; false (with a
    // test failure) when the bridge did not come up. `extraArgs` follow the
    // bridge's own ("--test-dialogs").
    [[nodiscard]] bool Start(const std::vector<std::string>& extraArgs = {});
    // The same with the AI connector served on `port` for `key`; the
    // settings hold for this start only, so a program the test starts
    // afterwards serves none.
    [[nodiscard]] bool StartServingConnector(int port, const std::string& key);
    int Terminate() { return process_.Terminate(); }

    // POST /bridge/call: {"result": …} or {"error": {"kind", "message", "cause"}}.
    // CallText is the answer's text as the page receives it (empty, with a
    // test failure, when there was none).
    std::string CallText(std::string_view service, std::string_view method,
                         nlohmann::json args = nlohmann::json::array());
    nlohmann::json Call(std::string_view service, std::string_view method,
                        nlohmann::json args = nlohmann::json::array());
    // The result; a test failure (and null) when the call failed.
    nlohmann::json Ok(std::string_view service, std::string_view method,
                      nlohmann::json args = nlohmann::json::array());
    // The error; a test failure (and null) when the call succeeded.
    nlohmann::json Err(std::string_view service, std::string_view method,
                       nlohmann::json args = nlohmann::json::array());
    // Logs `username` in as the login page does; the login's answer.
    nlohmann::json LogIn(const std::string& username, const std::string& password);

    ProgramProcess& Process() { return process_; }
    // "http://127.0.0.1:PORT" and the run's token, from "bridge.json".
    const std::string& Url() const { return url_; }
    const std::string& Token() const { return token_; }

private:
    ProgramProcess process_;
    std::string url_;
    std::string token_;
};

}  // namespace tellam::testing
