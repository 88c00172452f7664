#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/error.h"
#include "platform/http/server.h"
#include "platform/shell/backend.h"
#include "platform/shell/event.h"

namespace tellam::platform::shell::headless {

// The largest call a page makes is the employee commission picture: a PNG
// data URL of up to 32 MiB, with room for the rest of the call around it.
inline constexpr std::size_t kMaxCallBody = 32 * 1024 * 1024 + 1024 * 1024;

struct HttpBridgeOptions {
    std::string host = "127.0.0.1";  // loopback only; other addresses are refused
    int port = 0;                    // 0: any free port
    // Where {"url","token"} is written (mode 0600) while the bridge runs;
    // empty: nowhere.
    std::filesystem::path infoFile{};
    // Threads that answer: calls, page loads and event streams share them.
    // A connection still sending its request, or idle, holds none. A call
    // holds its thread until its answer, so there are as many as the
    // program's call threads and the most streams: calls that wait for a
    // database that stopped answering leave room for the others.
    std::size_t threads = 40;
    std::size_t maxStreams = 8;  // event streams beyond this are refused (503)
    int heartbeatSeconds = 15;   // a comment line on quiet event streams
    // The deadlines and caps of the serving layer; its host, port and
    // threads are the ones above. Every peer of the bridge is 127.0.0.1, so
    // the cap per peer is in effect a second cap on all connections.
    http::ServerOptions serving = DefaultServing();

    static http::ServerOptions DefaultServing() {
        http::ServerOptions s;
        s.maxConnections = 128;
        s.maxPerPeer = 96;
        s.limits.maxHead = 32 * 1024;
        s.limits.maxBody = kMaxCallBody;
        s.headTimeout = std::chrono::seconds(10);
        s.bodyTimeout = std::chrono::seconds(30);
        s.idleTimeout = std::chrono::seconds(5);
        s.writeTimeout = std::chrono::seconds(5);
        return s;
    }
};

// The pages and the page bridge over HTTP on the loopback address, for tests
// and for driving the pages from a real browser:
//   POST /bridge/call {"service","method","args":[…],"window"} → {"result":…} | {"error":{kind,message,cause}}
//   POST /bridge/emit|ready|window|contextmenu: the other page messages
//   GET  /bridge/events: server-sent events {"name","data","sender"}
//   GET  /bridge/test/clipboard: test aid, every text the clipboard was given
//        {"texts":[{"text","atMs"}]} (atMs on a monotonic clock, for order and gaps)
//   POST /bridge/test/dialogs {"answers":[{"path"}|{"cancel":true}|{"error"}]}: test
//        aid, present only when set (a test-only flag of the program): queues
//        answers of the file dialogs, in order; GET: every dialog asked for
//        and how many answers are still queued
//   GET  /bridge/test/contextmenu: test aid, the row context menu a page last
//        asked for {"shown","count","window","data","items":[{"label"}|{"separator":true}]}
//        (count: how many were shown so far); POST {"label"}: chooses that
//        item, as the operator's click would
//   everything else: the page bundle through the application's asset handler,
//   with the bridge script at its fixed path.
// Every request needs the per-run token, as "Authorization: Bearer <token>"
// or as the cookie that loading "/?token=<token>" sets (HttpOnly,
// SameSite=Strict; the answer redirects to the page without the token).
// Requests whose Host or Origin is not the bridge's own are refused with 403
// (this also defeats DNS rebinding), requests without a valid token with 401.
// The limits every request is held to (head and body deadlines and sizes,
// connections) are those of the serving layer, http::Server.
class HttpBridge {
public:
    HttpBridge(BackendHost& host, HttpBridgeOptions opts);
    ~HttpBridge();
    HttpBridge(const HttpBridge&) = delete;
    HttpBridge& operator=(const HttpBridge&) = delete;

    [[nodiscard]] Status Start();
    void Stop();
    // Any thread, does not block: an event for every open stream.
    void Push(const Event& e);
    // What the clipboard test aid answers; without it the path is unknown.
    // Set before Start.
    void SetClipboardAid(std::function<nlohmann::json()> aid) { clipboard_aid_ = std::move(aid); }
    // A test aid of its own path: what GET answers, and what POST does with
    // its body (a failure is a 400 with its text; without `post` the aid is
    // read only). Set before Start.
    struct TestAid {
        std::function<nlohmann::json()> get;
        std::function<Status(const nlohmann::json&)> post;
    };
    void SetDialogsAid(TestAid aid) { dialogs_aid_ = std::move(aid); }
    void SetContextMenuAid(TestAid aid) { context_menu_aid_ = std::move(aid); }
    void SetWindowsAid(TestAid aid) { windows_aid_ = std::move(aid); }

    int Port() const { return port_; }
    std::string Url() const;
    const std::string& Token() const { return token_; }

private:
    struct Stream {
        std::mutex mu;
        std::condition_variable cv;
        std::deque<std::string> queue;
        bool closed = false;
    };

    void Serve(const http::Request& req, http::Response& res);
    void Message(const http::Request& req, std::string type, http::Response& res);
    void Events(http::Response& res);
    void ServeAid(const TestAid& aid, const http::Request& req, http::Response& res);
    void Assets(const http::Request& req, const std::string& decoded_path, http::Response& res);
    bool AllowedHost(const std::string& host) const;
    bool AllowedOrigin(const std::string& origin) const;
    bool Authorised(const std::string& authorization, const std::string& cookie) const;

    BackendHost& host_;
    HttpBridgeOptions opts_;
    std::function<nlohmann::json()> clipboard_aid_;
    TestAid dialogs_aid_;
    TestAid context_menu_aid_;
    TestAid windows_aid_;
    std::string token_;
    int port_ = 0;
    std::unique_ptr<http::Server> server_;
    std::mutex mu_;
    std::list<std::shared_ptr<Stream>> streams_;
    std::atomic<bool> stopping_{false};
};

// 32 random bytes as 64 hexadecimal digits.
[[nodiscard]] Result<std::string> NewBridgeToken();

}  // namespace tellam::platform::shell::headless
