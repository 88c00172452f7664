/*
 * Runs at most one listener at a time and replaces it when the wanted port changes. Apply records
 * the wanted state, then stops or starts under the lock; the router and page handler are built
 * once and handed to each new listener, so registered routes outlive a restart. A non-null srv_ is
 * what counts as running. A failed start leaves it null and its text in lastErr_.
 */
#include "infra/mobileweb/server.h"

#include <chrono>

#include <fmt/format.h>

#include "infra/mobileweb/chain.h"
#include "infra/mobileweb/envelope.h"

namespace tellam::infra::mobileweb {

namespace http = platform::http;

namespace {

constexpr auto kDrain = std::chrono::seconds(3);

// The server's own refusals (a body over the cap, a head too slow or too
// large) reach the phone's pages like any failed answer.
void WordRefusal(int status, std::string_view text, http::Response& out) {
    // These statuses get fixed wording; other refusals pass on the status and the text the HTTP
    // server gave.
    switch (status) {
        case 413: return WriteError(out, PayloadTooLarge());
        case 408: return WriteError(out, NewError(408, "REQUEST_TIMEOUT", "请求超时，请重试"));
        case 431: return WriteError(out, NewError(431, "HEADERS_TOO_LARGE", "请求头过大"));
        case 503: return WriteError(out, NewError(503, "SERVICE_BUSY", "连接过多，请稍后再试"));
        default: return WriteError(out, NewError(status, "BAD_REQUEST", std::string(text)));
    }
}

}  // namespace

std::string ListenFailureText(const Error& err) {
    if (err.Is(http::ErrAddressInUse)) return "这个端口号已被其他软件占用，请换一个数字后重试";
    return "服务没有启动成功：" + err.Text();
}

// pages_ is built from opts_.pages, which relies on opts_ being declared, and so initialised,
// before it.
Server::Server(std::shared_ptr<logger::Logger> log, ServerOptions opts)
    : log_(log ? std::move(log) : logger::NewDiscard()),
      opts_(std::move(opts)),
      api_(std::make_shared<Router>()),
      pages_(NewPageServer(opts_.pages)) {
    api_->Hold();
}

Server::~Server() {
    std::lock_guard lock(mu_);
    StopLocked();
}

ServerStatus Server::Apply(ApplyRequest req) {
    std::lock_guard lock(mu_);
    const int previous = port_;
    enabled_ = req.Enabled;
    // 0 or 65536 becomes 17833, and the comparison below uses the corrected port.
    port_ = req.Port >= 1 && req.Port <= 65535 ? req.Port : kDefaultPort;
    if (!enabled_) {
        StopLocked();
        lastErr_.clear();
    } else if (!srv_ || port_ != previous) {
        StopLocked();
        StartLocked();
    }
    return ServerStatus{enabled_, port_, srv_ != nullptr, BaseURLLocked(), lastErr_};
}

ServerStatus Server::Status() const {
    std::lock_guard lock(mu_);
    return ServerStatus{enabled_, port_, srv_ != nullptr, BaseURLLocked(), lastErr_};
}

std::string Server::BaseURL() const {
    std::lock_guard lock(mu_);
    return BaseURLLocked();
}

void Server::Stop() {
    std::lock_guard lock(mu_);
    StopLocked();
}

void Server::StopLocked() {
    if (!srv_) return;
    // Callers hold mu_, so a Status call may wait out the drain.
    srv_->StopDraining(kDrain);
    srv_.reset();
}

void Server::StartLocked() {
    http::ServerOptions o;
    o.host = opts_.host;
    o.port = port_;
    o.headTimeout = std::chrono::seconds(10);
    o.limits.maxBody = kMaxBody;
    o.refusalWriter = WordRefusal;
    // The request chain is given the port when it is built, so a new port needs a new chain.
    auto srv = std::make_unique<http::Server>(o, NewRequestChain(log_, port_, api_, pages_));
    if (auto st = srv->Start(); !st) {
        lastErr_ = ListenFailureText(st.error());
        log_->Warn("手机访问服务启动失败", {{"port", port_}, {"error", st.error()}});
        return;
    }
    // Stored after a successful start and before the log line, since BaseURLLocked returns nothing
    // while srv_ is null.
    srv_ = std::move(srv);
    lastErr_.clear();
    log_->Info("手机访问服务已启动", {{"port", port_}, {"url", BaseURLLocked()}});
}

std::string Server::BaseURLLocked() const {
    if (!srv_) return {};
    std::string address = opts_.lanAddress;
    // Looked up on each call, so the URL follows a change of network while the server runs.
    if (address.empty()) address = ChooseLanAddress(opts_.interfaces ? opts_.interfaces() : ListInterfaceAddresses());
    if (address.empty()) return {};
    return fmt::format("http://{}:{}", address, port_);
}

std::shared_ptr<Server> New(std::shared_ptr<logger::Logger> log, const RegisterStop& registerStop, ServerOptions opts) {
    auto server = std::make_shared<Server>(std::move(log), std::move(opts));
    // The step holds a shared_ptr, which keeps the server alive as long as the step is kept.
    if (registerStop) registerStop("phone web server", [server] { server->Stop(); });
    return server;
}

}  // namespace tellam::infra::mobileweb
