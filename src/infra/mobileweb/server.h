#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "infra/mobileweb/network.h"
#include "infra/mobileweb/pages.h"
#include "infra/mobileweb/router.h"
#include "infra/validator/schema.h"
#include "platform/http/server.h"

namespace tellam::infra::mobileweb {

inline constexpr int kDefaultPort = 17833;

// The wanted state: on or off, and the port.
struct ApplyRequest {
    bool Enabled = false;
    int Port = kDefaultPort;
};

// The server's state as the desktop shows it.
struct ServerStatus {
    bool Enabled = false;
    int Port = kDefaultPort;
    bool Running = false;
    std::string URL;  // the base URL phones open; empty while stopped or without a LAN address
    std::string LastError;

    static constexpr auto Schema() {
        using R = ServerStatus;
        namespace v = validator;
        return v::Record<R>("MobileSettings", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("Port", &R::Port, "port"), v::Field("Running", &R::Running, "running"),
                            v::Field("URL", &R::URL, "url"), v::Field("LastError", &R::LastError, "lastError"));
    }
};

// What a build or a test sets beside the logger.
struct ServerOptions {
    std::string host = "0.0.0.0";  // every IPv4 address of the computer
    PageLookup pages;              // empty: the placeholder page
    // The LAN address to report instead of the interfaces' (a test aid: a
    // headless run on a machine with no network, or a fixed one).
    std::string lanAddress;
    // Where the interface addresses come from; empty: the system's.
    std::function<std::vector<InterfaceAddress>()> interfaces;
};

using RegisterStop = std::function<void(std::string name, std::function<void()> step)>;

// The phone web server: the phone pages at "/" and the phone API under
// "/api/mobile/" on one port of every IPv4 address, while switched on.
// One per program. Apply, Status, BaseURL and Stop hold one lock for their
// whole run; requests never take it.
class Server {
public:
    Server(std::shared_ptr<logger::Logger> log, ServerOptions opts);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Brings the server to the wanted state: off stops it; a port outside
    // 1..65535 means 17833; on while running on the same port keeps the
    // listener; otherwise the old listener closes before the new one opens.
    // A failed start leaves it off with the failure's text as last error.
    ServerStatus Apply(ApplyRequest req);
    ServerStatus Status() const;
    std::string BaseURL() const;
    // Stops serving, letting answers under way finish for up to 3 seconds;
    // enabled and port stay.
    void Stop();
    // Where the API routes are registered. The API answers 503 until
    // OpenAPI(); the pages are served from the start.
    Router& API() { return *api_; }
    void OpenAPI() { api_->Open(); }

private:
    void StopLocked();
    void StartLocked();
    std::string BaseURLLocked() const;

    std::shared_ptr<logger::Logger> log_;
    ServerOptions opts_;
    std::shared_ptr<Router> api_;
    platform::http::Handler pages_;
    mutable std::mutex mu_;
    bool enabled_ = false;
    int port_ = kDefaultPort;
    std::string lastErr_;
    std::unique_ptr<platform::http::Server> srv_;
};

// The server, stopped, with its stop step registered as "phone web server".
std::shared_ptr<Server> New(std::shared_ptr<logger::Logger> log, const RegisterStop& registerStop,
                            ServerOptions opts = {});

// The text the desktop shows for a failed start.
std::string ListenFailureText(const Error& err);

}  // namespace tellam::infra::mobileweb
