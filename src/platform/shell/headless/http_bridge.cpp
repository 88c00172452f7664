#include "platform/shell/headless/http_bridge.h"

#include <cctype>
#include <chrono>
#include <future>

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "platform/fs/atomic_file.h"
#include "platform/shell/app.h"
#include "platform/shell/static_assets.h"

namespace tellam::platform::shell::headless {

namespace {

constexpr std::string_view kCookie = "tellam_bridge";
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

bool SameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string CookieValue(const std::string& header, std::string_view name) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        auto end = header.find(';', pos);
        std::string_view part(header.data() + pos, (end == std::string::npos ? header.size() : end) - pos);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

// The library compresses every body given to set_content when the client
// accepts Brotli or gzip, on every request: on loopback that costs far more
// than it saves (the 1 MB page script took seconds). A body of known length
// from a content provider goes out as it is.
void SetBody(httplib::Response& res, std::string body, const std::string& type) {
    if (body.empty()) {
        if (!type.empty()) res.set_content(std::string(), type);
        return;
    }
    auto held = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(held->size(), type, [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(held->data() + offset, length);
    });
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
}  // namespace refusal

void Text(httplib::Response& res, int status, std::string_view body) {
    res.status = status;
    SetBody(res, std::string(body), "text/plain; charset=utf-8");
}

std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string QueryEscape(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

}  // namespace

Result<std::string> NewBridgeToken() {
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) return Fail("生成桥接令牌失败");
    std::string hex;
    for (unsigned char c : raw) hex += fmt::format("{:02x}", c);
    return hex;
}

HttpBridge::HttpBridge(BackendHost& host, HttpBridgeOptions opts) : host_(host), opts_(std::move(opts)) {}

HttpBridge::~HttpBridge() { Stop(); }

std::string HttpBridge::Url() const { return fmt::format("http://{}:{}", opts_.host, port_); }

bool HttpBridge::AllowedHost(const std::string& host) const {
    return host == fmt::format("127.0.0.1:{}", port_) || host == fmt::format("localhost:{}", port_);
}

bool HttpBridge::AllowedOrigin(const std::string& origin) const {
    return origin == fmt::format("http://127.0.0.1:{}", port_) || origin == fmt::format("http://localhost:{}", port_);
}

bool HttpBridge::Authorised(const std::string& authorization, const std::string& cookie) const {
    constexpr std::string_view kBearer = "Bearer ";
    if (authorization.starts_with(kBearer) && SameSecret(std::string_view(authorization).substr(kBearer.size()), token_)) {
        return true;
    }
    return SameSecret(CookieValue(cookie, kCookie), token_);
}

Status HttpBridge::Start() {
    if (opts_.host != "127.0.0.1") return Fail("桥接只能监听本机回环地址 127.0.0.1");
    token_ = TL_TRY(NewBridgeToken());
    server_ = std::make_unique<httplib::Server>();
    std::size_t threads = opts_.threads < 4 ? 4 : opts_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_->set_keep_alive_timeout(opts_.idle_timeout_seconds);
    server_->set_read_timeout(opts_.idle_timeout_seconds, 0);
    server_->set_write_timeout(opts_.idle_timeout_seconds, 0);
    server_->set_payload_max_length(kMaxBody);
    // An answer leaves in two writes (head, then body); with Nagle's
    // algorithm the body waits for the client's delayed acknowledgement of
    // the head, some 40 ms. Accepted sockets inherit the listening socket's
    // setting.
    server_->set_tcp_nodelay(true);
    Routes();
    port_ = opts_.port == 0 ? server_->bind_to_any_port(opts_.host)
                            : (server_->bind_to_port(opts_.host, opts_.port) ? opts_.port : -1);
    if (port_ <= 0) return Fail(fmt::format("桥接无法监听 {}:{}", opts_.host, opts_.port));
    // The file is written before the server runs: a server stopped before
    // its loop has begun would never notice, and the join would wait for ever.
    if (!opts_.info_file.empty()) {
        nlohmann::json info{{"url", Url()}, {"token", token_}};
        if (auto st = fs::WriteFileAtomic(opts_.info_file, Dump(info), fs::FileMode::Private); !st) {
            server_.reset();
            return Fail(Error::Wrap("写入桥接信息文件失败", st.error()));
        }
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    host_.Log(LogLevel::Info, "页面桥接已启动", {{"url", Url()}});
    return Ok();
}

void HttpBridge::Stop() {
    if (!server_) return;
    {
        std::lock_guard lock(mu_);
        stopping_.store(true);
        for (auto& s : streams_) {
            std::lock_guard sl(s->mu);
            s->closed = true;
            s->cv.notify_all();
        }
    }
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    if (!opts_.info_file.empty()) {
        std::error_code ec;
        std::filesystem::remove(opts_.info_file, ec);
    }
}

void HttpBridge::Push(const Event& e) {
    std::string line = "data: " + Dump(ToJson(e)) + "\n\n";
    std::lock_guard lock(mu_);
    for (auto& s : streams_) {
        std::lock_guard sl(s->mu);
        s->queue.push_back(line);
        s->cv.notify_all();
    }
}

void HttpBridge::Routes() {
    using httplib::Server;
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!AllowedHost(req.get_header_value("Host"))) {
            Text(res, 403, refusal::kForeignHost);
            return Server::HandlerResponse::Handled;
        }
        if (req.has_header("Origin") && !AllowedOrigin(req.get_header_value("Origin"))) {
            Text(res, 403, refusal::kForeignOrigin);
            return Server::HandlerResponse::Handled;
        }
        if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
            if (!SameSecret(req.get_param_value("token"), token_)) {
                Text(res, 401, refusal::kUnauthorized);
                return Server::HandlerResponse::Handled;
            }
            res.set_header("Set-Cookie",
                           fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", kCookie, token_));
            std::string target = "/";
            if (req.has_param("window")) {
                target += "?window=" + QueryEscape(req.get_param_value("window"));
            }
            res.set_redirect(target, 303);
            return Server::HandlerResponse::Handled;
        }
        if (!Authorised(req.get_header_value("Authorization"), req.get_header_value("Cookie"))) {
            Text(res, 401, refusal::kUnauthorized);
            return Server::HandlerResponse::Handled;
        }
        return Server::HandlerResponse::Unhandled;
    });

    server_->Post(R"(/bridge/(call|emit|ready|window|contextmenu))", [this](const httplib::Request& req,
                                                                          httplib::Response& res) {
        // A JSON content type keeps plain cross-site form posts out, on top of
        // the Origin check.
        if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
            Text(res, 415, refusal::kNotJson);
            return;
        }
        nlohmann::json msg = nlohmann::json::parse(req.body, nullptr, false);
        if (!msg.is_object()) {
            Text(res, 400, refusal::kBadJson);
            return;
        }
        std::string window;
        if (auto it = msg.find("window"); it != msg.end()) {
            if (it->is_string()) window = it->get<std::string>();
            msg.erase(it);
        }
        msg["type"] = req.matches[1].str();
        auto done = std::make_shared<std::promise<nlohmann::json>>();
        auto answer = done->get_future();
        host_.HandlePageMessage(window, std::move(msg), [done](nlohmann::json reply) { done->set_value(std::move(reply)); });
        // A call may wait on the UI thread, which stops this server on the way
        // out: give up the wait then instead of holding the server's threads.
        while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (stopping_.load()) {
                Text(res, 503, refusal::kStopping);
                return;
            }
        }
        SetBody(res, Dump(answer.get()), "application/json");
    });

    server_->Get("/bridge/events", [this](const httplib::Request&, httplib::Response& res) {
        auto stream = std::make_shared<Stream>();
        {
            std::lock_guard lock(mu_);
            if (stopping_ || streams_.size() >= opts_.max_streams) {
                Text(res, 503, refusal::kTooManyStreams);
                return;
            }
            streams_.push_back(stream);
        }
        res.set_header("Cache-Control", "no-store");
        int heartbeat = opts_.heartbeat_seconds;
        res.set_chunked_content_provider(
            "text/event-stream",
            [stream, heartbeat, first = true](std::size_t, httplib::DataSink& sink) mutable {
                if (first) {
                    first = false;
                    static constexpr char kHello[] = ": connected\n\n";
                    return sink.write(kHello, sizeof kHello - 1);
                }
                std::unique_lock lk(stream->mu);
                stream->cv.wait_for(lk, std::chrono::seconds(heartbeat),
                                    [&] { return stream->closed || !stream->queue.empty(); });
                if (stream->closed) {
                    lk.unlock();
                    sink.done();
                    return true;
                }
                if (stream->queue.empty()) {
                    lk.unlock();
                    static constexpr char kPing[] = ": ping\n\n";
                    return sink.write(kPing, sizeof kPing - 1);
                }
                std::string out;
                while (!stream->queue.empty()) {
                    out += stream->queue.front();
                    stream->queue.pop_front();
                }
                lk.unlock();
                return sink.write(out.data(), out.size());
            },
            [this, stream](bool) {
                std::lock_guard lock(mu_);
                streams_.remove(stream);
            });
    });

    auto assets = [this](const httplib::Request& req, httplib::Response& res) {
        http::Request r;
        r.method = req.method;
        auto q = req.target.find('?');
        r.path = req.target.substr(0, q);
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
        r.body = req.body;
        http::Response out;
        std::string decoded;
        if (PercentDecode(r.path, decoded) && decoded == kBridgeScriptPath) {
            out.SetHeader("Content-Type", "text/javascript; charset=utf-8");
            out.SetHeader("Cache-Control", "no-store");
            out.body = host_.BridgeScript("http", "", false);
        } else {
            host_.ServeAsset(r, out);
        }
        res.status = out.status;
        // A body without a type is sent as bytes; an answer without a body
        // (304 Not Modified) gets no type.
        std::string type = out.Header("Content-Type").value_or(out.body.empty() ? "" : "application/octet-stream");
        for (const auto& [k, v] : out.headers) {
            if (!SameName(k, "Content-Type") && !SameName(k, "Content-Length")) {
                res.set_header(k, v);
            }
        }
        SetBody(res, std::move(out.body), type);
    };
    server_->Get(".*", assets);
    server_->Post(".*", assets);
}

}  // namespace tellam::platform::shell::headless
