/*
 * Serves the application's pages and their message bridge over HTTP, with a token made anew by
 * each Start. The server hands each request to Serve, which checks Host, Origin and token in that
 * order before it picks a page message, the event stream, a test aid or an asset. Page messages go
 * to the backend host and their thread waits for the reply; events travel the other way, from Push
 * through one queue per open stream to that stream's writer loop. The list of streams is guarded
 * by mu_ and each queue by its own mutex, taken second.
 */
#include "platform/shell/headless/http_bridge.h"

#include <array>
#include <cctype>
#include <chrono>
#include <future>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "base/text.h"
#include "platform/fs/atomic_file.h"
#include "platform/shell/app.h"
#include "platform/shell/page_message.h"
#include "platform/shell/static_assets.h"

namespace tellam::platform::shell::headless {

namespace {

constexpr std::string_view kCookie = "tellam_bridge";

// Compares in constant time, so timing does not tell how many leading bytes matched. Two empty
// strings do not match, so a request without a credential fails even while no token has been made.
bool SameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Walks the header from one ';' to the next and returns the first match, or an empty string. For
// "theme=dark; tellam_bridge=abc" the first part ends at index 10, the second starts at 11, loses
// its space and yields "abc".
std::string CookieValue(const std::string& header, std::string_view name) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        auto end = header.find(';', pos);
        std::string_view part(header.data() + pos, (end == std::string::npos ? header.size() : end) - pos);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        // The '=' must follow the name directly, so a cookie whose name merely begins the same way
        // is passed over. The size test comes first because it keeps the index inside the part.
        if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

// What the bridge answers a request it refuses. A browser tab shows these to
// whoever drives the pages, so they are in the operator's words; the status
// code says the same for programs.
namespace refusal {
constexpr std::string_view kForeignHost = "拒绝访问：请求的主机名不是本机";
constexpr std::string_view kForeignOrigin = "拒绝访问：请求来自其他网站";
constexpr std::string_view kUnauthorized = "未授权：缺少访问令牌或令牌不正确";
constexpr std::string_view kNotJson = "请求内容必须是 JSON";
constexpr std::string_view kBadJson = "请求内容不是有效的 JSON 对象";
constexpr std::string_view kStopping = "程序正在退出";
constexpr std::string_view kTooManyStreams = "事件连接过多，请关闭不用的页面";
constexpr std::string_view kBadPath = "请求路径不正确";
constexpr std::string_view kBadMethod = "不支持的请求方法";
}  // namespace refusal

void Text(http::Response& res, int status, std::string_view body) {
    res.status = status;
    res.SetHeader("Content-Type", "text/plain; charset=utf-8");
    res.body = std::string(body);
}

// Either kind of JSON tree; an answer keeps its keys' order.
template <class Json>
std::string Dump(const Json& j) {
    // Compact output has no line breaks, which Push needs to fit an event on one data line.
    // Invalid UTF-8 becomes the replacement character instead of throwing.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Result<std::string> NewBridgeToken() {
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) return Fail("生成桥接令牌失败");
    std::string hex;
    // Padding to two digits keeps the length fixed: byte 10 becomes "0a", not "a".
    for (unsigned char c : raw) hex += fmt::format("{:02x}", c);
    return hex;
}

HttpBridge::HttpBridge(BackendHost& host, HttpBridgeOptions opts) : host_(host), opts_(std::move(opts)) {}

HttpBridge::~HttpBridge() { Stop(); }

std::string HttpBridge::Url() const { return fmt::format("http://{}:{}", opts_.host, port_); }

bool HttpBridge::AllowedHost(const std::string& host) const {
    // An exact match that includes the port: with port 5000, "localhost:5000" passes and plain
    // "localhost" does not.
    return host == fmt::format("127.0.0.1:{}", port_) || host == fmt::format("localhost:{}", port_);
}

bool HttpBridge::AllowedOrigin(const std::string& origin) const {
    return origin == fmt::format("http://127.0.0.1:{}", port_) || origin == fmt::format("http://localhost:{}", port_);
}

bool HttpBridge::Authorised(const std::string& authorization, const std::string& cookie) const {
    constexpr std::string_view kBearer = "Bearer ";
    // A wrong bearer token is not final; the cookie still gets its chance below.
    if (authorization.starts_with(kBearer) && SameSecret(std::string_view(authorization).substr(kBearer.size()), token_)) {
        return true;
    }
    return SameSecret(CookieValue(cookie, kCookie), token_);
}

Status HttpBridge::Start() {
    // Compared as text, so even "localhost" is refused here.
    if (opts_.host != "127.0.0.1") return Fail("桥接只能监听本机回环地址 127.0.0.1");
    token_ = TL_TRY(NewBridgeToken());
    // Deadlines and caps come from the options, while host, port and threads are overwritten. With
    // the defaults the thread count is max(40, 8 + 4) = 40; 50 streams would raise it to 54.
    http::ServerOptions serving = opts_.serving;
    serving.host = opts_.host;
    serving.port = opts_.port;
    // Event streams hold their thread for as long as they are open: leave
    // room for calls beside the most streams there may be.
    serving.threads = std::max(opts_.threads, opts_.maxStreams + 4);
    // Cleared before the server runs, so that a bridge started again after Stop does not refuse
    // its first calls.
    stopping_.store(false);
    // The handler holds a bare this, so the server has to be gone before the bridge is; the
    // destructor sees to that through Stop.
    server_ = std::make_unique<http::Server>(serving, [this](const http::Request& req, http::Response& res) {
        Serve(req, res);
    });
    if (auto st = server_->Start(); !st) {
        server_.reset();
        return Fail(Error::Wrap(fmt::format("桥接无法监听 {}:{}", opts_.host, opts_.port), st.error()));
    }
    // The option may be 0 for any free port, so the real one is known only now. Url and the Host
    // and Origin checks build on it, and so does the info file written next.
    port_ = server_->Port();
    if (!opts_.infoFile.empty()) {
        nlohmann::json info{{"url", Url()}, {"token", token_}};
        if (auto st = fs::WriteFileAtomic(opts_.infoFile, Dump(info), fs::FileMode::Private); !st) {
            // Dropping the server leaves server_ null, as after a failed listen, so a later Stop
            // has nothing to do.
            server_.reset();
            return Fail(Error::Wrap("写入桥接信息文件失败", st.error()));
        }
    }
    host_.Log(LogLevel::Info, "页面桥接已启动", {{"url", Url()}});
    return Ok();
}

void HttpBridge::Stop() {
    // Null when Start never succeeded or Stop has already run, which makes repeated calls
    // harmless.
    if (!server_) return;
    {
        // The flag is set under the same lock that Events holds while it checks the flag and
        // registers. A new stream is therefore either refused or already in the list and closed
        // here. The lock ends before the server is stopped because a finishing stream needs it to
        // leave the list.
        std::lock_guard lock(mu_);
        stopping_.store(true);
        for (auto& s : streams_) {
            std::lock_guard sl(s->mu);
            // Changed under the stream's mutex, so its writer cannot miss the wake-up between
            // testing its condition and going to sleep.
            s->closed = true;
            s->cv.notify_all();
        }
    }
    server_->Stop();
    server_.reset();
    if (!opts_.infoFile.empty()) {
        std::error_code ec;
        // The error_code form does not throw when the file is already gone, which matters since
        // the destructor comes through here.
        std::filesystem::remove(opts_.infoFile, ec);
    }
}

void HttpBridge::Push(const Event& e) {
    // Serialised once, before any lock is taken. The blank line at the end is what completes a
    // server-sent event.
    std::string line = "data: " + Dump(ToJson(e)) + "\n\n";
    std::lock_guard lock(mu_);
    for (auto& s : streams_) {
        std::lock_guard sl(s->mu);
        s->queue.push_back(line);
        s->cv.notify_all();
    }
}

void HttpBridge::Serve(const http::Request& req, http::Response& res) {
    if (!AllowedHost(req.Header("Host").value_or(""))) return Text(res, 403, refusal::kForeignHost);
    // Programs and plain navigation may send no Origin and pass on to the token check; one that is
    // present must match, so "null" is refused.
    if (auto origin = req.Header("Origin"); origin && !AllowedOrigin(*origin)) {
        return Text(res, 403, refusal::kForeignOrigin);
    }
    // Runs ahead of the general token check because a browser has no cookie yet when it opens this
    // address. Without a token parameter the request falls through to that check.
    if (req.method == "GET" && req.path == "/") {
        if (auto token = http::QueryValue(req.query, "token")) {
            if (!SameSecret(*token, token_)) return Text(res, 401, refusal::kUnauthorized);
            res.SetHeader("Set-Cookie", fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", kCookie, token_));
            std::string target = "/";
            // Encoded so that a character such as '&' in the window name stays part of the value
            // and cannot add to the redirect.
            if (auto window = http::QueryValue(req.query, "window")) target += "?window=" + base::PercentEncode(*window);
            // 303 makes the browser fetch the target with GET, which leaves the token out of the
            // page's address.
            res.status = 303;
            res.SetHeader("Location", target);
            return;
        }
    }
    if (!Authorised(req.Header("Authorization").value_or(""), req.Header("Cookie").value_or(""))) {
        return Text(res, 401, refusal::kUnauthorized);
    }
    auto path = base::PercentDecode(req.path);
    if (!path) return Text(res, 400, refusal::kBadPath);
    static constexpr std::array<std::string_view, 5> kMessages = {"call", "emit", "ready", "window", "contextmenu"};
    constexpr std::string_view kPrefix = "/bridge/";
    if (req.method == "POST" && path->starts_with(kPrefix)) {
        const std::string_view type = std::string_view(*path).substr(kPrefix.size());
        // An unlisted name is not refused here; it falls through to the asset handler like any
        // other path.
        if (std::find(kMessages.begin(), kMessages.end(), type) != kMessages.end()) {
            return Message(req, std::string(type), res);
        }
    }
    if (req.method == "GET" && *path == "/bridge/events") return Events(res);
    // Behind the token like everything else: what was copied may be private.
    if (req.method == "GET" && *path == "/bridge/test/clipboard" && clipboard_aid_) {
        res.SetHeader("Content-Type", "application/json");
        res.SetHeader("Cache-Control", "no-store");
        res.body = Dump(clipboard_aid_());
        return;
    }
    // The method is not tested here because ServeAid does that. An aid that was not set leaves its
    // path to the asset handler.
    if (*path == "/bridge/test/dialogs" && dialogs_aid_.get) return ServeAid(dialogs_aid_, req, res);
    if (*path == "/bridge/test/contextmenu" && context_menu_aid_.get) return ServeAid(context_menu_aid_, req, res);
    if (*path == "/bridge/test/windows" && windows_aid_.get) return ServeAid(windows_aid_, req, res);
    if (req.method == "GET" || req.method == "HEAD" || req.method == "POST") return Assets(req, *path, res);
    res.SetHeader("Allow", "GET, HEAD, POST");
    Text(res, 405, refusal::kBadMethod);
}

void HttpBridge::Message(const http::Request& req, std::string type, http::Response& res) {
    // A JSON content type keeps plain cross-site form posts out, on top of
    // the Origin check.
    if (!req.Header("Content-Type").value_or("").starts_with("application/json")) {
        return Text(res, 415, refusal::kNotJson);
    }
    PageMessage msg = ParsePageMessage(req.body);
    if (msg && !msg->is_object()) return Text(res, 400, refusal::kBadJson);
    std::string window;
    if (msg) {
        // The window is taken out of the message and passed separately; a value that is not a
        // string counts as no name. The type then comes from the path and replaces any "type" in
        // the body.
        if (auto it = msg->find("window"); it != msg->end()) {
            if (it->is_string()) window = it->get<std::string>();
            msg->erase(it);
        }
        (*msg)["type"] = std::move(type);
    }
    // Shared with the callback, which may run after this method has given up waiting. A promise
    // takes one value, so the host must not answer twice.
    auto done = std::make_shared<std::promise<AnswerJson>>();
    auto answer = done->get_future();
    host_.HandlePageMessage(window, std::move(msg), [done](AnswerJson reply) { done->set_value(std::move(reply)); });
    // A call may wait on the UI thread, which stops this server on the way
    // out: give up the wait then instead of holding the server's threads.
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Looked at after each 100 ms wait, so a stop is noticed within about that time.
        if (stopping_.load()) return Text(res, 503, refusal::kStopping);
    }
    res.SetHeader("Content-Type", "application/json");
    // The status is not touched: a call that failed reports its error inside the JSON.
    res.body = Dump(answer.get());
}

void HttpBridge::ServeAid(const TestAid& aid, const http::Request& req, http::Response& res) {
    res.SetHeader("Cache-Control", "no-store");
    if (req.method == "POST" && aid.post) {
        if (!req.Header("Content-Type").value_or("").starts_with("application/json")) {
            return Text(res, 415, refusal::kNotJson);
        }
        PageMessage body = ParsePageMessage(req.body);
        if (!body || !body->is_object()) return Text(res, 400, refusal::kBadJson);
        // A successful POST goes on to the shared ending below and so answers with the aid's state
        // after the change.
        if (auto st = aid.post(*body); !st) return Text(res, 400, st.error().Text());
    } else if (req.method != "GET") {
        res.SetHeader("Allow", aid.post ? "GET, POST" : "GET");
        return Text(res, 405, refusal::kBadMethod);
    }
    res.SetHeader("Content-Type", "application/json");
    res.body = Dump(aid.get());
}

void HttpBridge::Events(http::Response& res) {
    auto stream = std::make_shared<Stream>();
    {
        std::lock_guard lock(mu_);
        // Checked under mu_, the lock Stop sets the flag under, and together with the limit, so
        // two requests cannot both take the last place.
        if (stopping_) return Text(res, 503, refusal::kStopping);
        if (streams_.size() >= opts_.maxStreams) return Text(res, 503, refusal::kTooManyStreams);
        streams_.push_back(stream);
    }
    // The stream leaves the list when the answer is done with, whether or
    // not its body was ever written.
    struct Registration {
        HttpBridge* bridge;
        std::shared_ptr<Stream> stream;
        ~Registration() {
            std::lock_guard lock(bridge->mu_);
            bridge->streams_.remove(stream);
        }
    };
    // Held by pointer because the destructor unregisters: copies of the writer share one
    // registration, and only the end of the last removes the stream.
    std::shared_ptr<Registration> registration(new Registration{this, stream});
    res.SetHeader("Content-Type", "text/event-stream");
    res.SetHeader("Cache-Control", "no-store");
    const auto heartbeat = std::chrono::seconds(opts_.heartbeatSeconds);
    res.stream = [registration, heartbeat](const http::BodyWriter& write) {
        Stream& s = *registration->stream;
        // A comment line that clients ignore as an event. It is written after registration, so
        // whoever reads it will get later events.
        if (!write(": connected\n\n")) return;
        for (;;) {
            std::unique_lock lk(s.mu);
            // Ends on close, on a queued event or after the heartbeat time; an empty queue
            // afterwards therefore means a quiet interval, answered with a ping.
            s.cv.wait_for(lk, heartbeat, [&] { return s.closed || !s.queue.empty(); });
            // Closing wins over events still queued, which are dropped.
            if (s.closed) return;
            std::string out;
            if (s.queue.empty()) out = ": ping\n\n";
            while (!s.queue.empty()) {
                out += s.queue.front();
                s.queue.pop_front();
            }
            // Released before writing, so a slow reader does not hold up Push, which needs this
            // mutex.
            lk.unlock();
            // A failed write ends the loop, so the ping also finds out when the reader of a quiet
            // stream has gone.
            if (!write(out)) return;
        }
    };
}

void HttpBridge::Assets(const http::Request& req, const std::string& decoded_path, http::Response& res) {
    if (decoded_path == kBridgeScriptPath) {
        res.SetHeader("Content-Type", "text/javascript; charset=utf-8");
        res.SetHeader("Cache-Control", "no-store");
        res.body = host_.BridgeScript("http", "", false);
    } else {
        // Gets the original request, so handlers see the path still percent-encoded.
        host_.ServeAsset(req, res);
    }
    // A body without a type is sent as bytes; an answer without a body
    // (304 Not Modified) gets no type.
    if (!res.Header("Content-Type") && !res.body.empty()) res.SetHeader("Content-Type", "application/octet-stream");
}

}  // namespace tellam::platform::shell::headless
