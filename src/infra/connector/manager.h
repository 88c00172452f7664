#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/connector/endpoint.h"
#include "infra/connector/hooks.h"
#include "infra/connector/tool.h"
#include "infra/logger/logger.h"
#include "platform/http/server.h"

namespace tellam::infra::connector {

inline constexpr int kDefaultPort = 17832;

// The wanted state, as the settings hold it.
struct ApplyRequest {
    bool Enabled = false;
    int Port = kDefaultPort;
    // The key as stored; surrounding white space does not count.
    std::string Token;
};

// The endpoint's state after the last Apply or Stop.
struct Status {
    bool Running = false;
    int Port = 0;            // 0 while not running
    std::string ErrorCode;   // why it does not run; empty when running or switched off
    std::string LastError;   // the user's words for ErrorCode
};

inline constexpr std::string_view kTokenMissing = "token_missing";
inline constexpr std::string_view kInvalidPort = "invalid_port";
inline constexpr std::string_view kNotReady = "not_ready";
inline constexpr std::string_view kPortInUse = "port_in_use";
inline constexpr std::string_view kListenFailed = "listen_failed";

// Makes and starts the endpoint's HTTP server on the options given.
using Listen = std::function<Result<std::unique_ptr<platform::http::Server>>(platform::http::ServerOptions,
                                                                            platform::http::Handler)>;

// What a build or a test sets beside the logger.
struct ManagerOptions {
    // The tools every start serves; the program's catalogue unless replaced.
    std::function<std::vector<Tool>()> tools;
    // The platform's server unless replaced (a seam for tests: a failing
    // listen, shorter deadlines).
    Listen listen;
    // "Today" of the tools' date ranges.
    const base::Clock* clock = nullptr;
};

using RegisterStop = std::function<void(std::string name, std::function<void()> step)>;

// The AI connector's endpoint: one loopback HTTP listener serving the tool
// server at "/mcp", guarded by the connector key, and the hooks the tools
// read through. One per program.
//
// `applyMu_` serialises Apply and Stop from the first decision to the final
// status; `mu_` guards the instance, the status and the hooks for short
// reads and writes only (always taken after `applyMu_`). The key digest and
// the serving flag are atomics every request reads without a lock.
class Manager {
public:
    Manager(std::shared_ptr<logger::Logger> log, ManagerOptions opts = {});
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Replace one hook; a running endpoint uses it from the next call on.
    void SetReader(std::shared_ptr<Reader> reader);
    void SetOpener(std::shared_ptr<Opener> opener);
    void SetAccess(AccessChecker access);

    // Brings the endpoint to the state asked for and returns the new status.
    // The key's digest is replaced first, whatever the outcome, so that a
    // new key counts from the next request on.
    connector::Status Apply(ApplyRequest req);
    // Stops serving at once (calls arriving now are refused), lets answers
    // under way finish for up to 2 s, closes the endpoint; the status is
    // cleared.
    void Stop();
    connector::Status Status() const;

    // --- for the tool calls ------------------------------------------------
    bool Serving() const { return serving_.load(); }
    std::shared_ptr<Reader> DataReader() const;
    std::shared_ptr<Opener> WindowOpener() const;
    // The access check installed now; empty while none is.
    AccessChecker Access() const;
    std::shared_ptr<logger::Logger> Log() const { return log_; }
    const base::Clock& Clock() const { return *clock_; }

private:
    struct Instance;

    bool Ready() const;
    connector::Status SetStatus(bool running, int port, std::string_view code, std::string message);
    Result<std::unique_ptr<Instance>> StartLocked(int port);
    void StopLocked();

    std::shared_ptr<logger::Logger> log_;
    ManagerOptions opts_;
    const base::Clock* clock_;
    std::mutex applyMu_;
    mutable std::shared_mutex mu_;
    std::unique_ptr<Instance> inst_;
    connector::Status status_;
    std::shared_ptr<Reader> reader_;
    std::shared_ptr<Opener> opener_;
    AccessChecker access_;
    std::atomic<std::shared_ptr<const Digest>> token_;
    std::atomic<bool> serving_{false};
};

// The manager, stopped, with its stop step registered as "connector server".
std::shared_ptr<Manager> New(std::shared_ptr<logger::Logger> log, const RegisterStop& registerStop,
                             ManagerOptions opts = {});

// A new connector key: "tl_" and 32 random bytes as unpadded base64url.
[[nodiscard]] Result<std::string> GenerateToken();

// The status of a failed start: "port_in_use" when the port is held
// (known by the server's own failure, not by its text), else "listen_failed".
std::pair<std::string, std::string> ClassifyListenError(int port, const Error& err);

}  // namespace tellam::infra::connector
