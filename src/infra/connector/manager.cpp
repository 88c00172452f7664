/*
 * Runs and stops the HTTP endpoint that serves the connector's tools, and records why it is not
 * running when a start is refused. Apply swaps the key digest, checks the request, then keeps the
 * running instance or replaces it; Stop shares the same teardown. A request passes through the
 * HTTP handler, which fetches the digest through a callback, to a tool server whose toolset refers
 * back to the manager. The methods ending in Locked expect the caller to hold applyMu_, and they
 * take mu_ themselves, so they must not be called with mu_ held.
 */
#include "infra/connector/manager.h"

#include <chrono>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "infra/connector/tool_server.h"
#include "infra/connector/tools.h"
#include "infra/connector/toolset.h"
#include "platform/crypto/secure_token.h"

namespace tellam::infra::connector {

namespace http = platform::http;

namespace {

// StopDraining runs while applyMu_ is held, so another Apply or Stop may have to wait about this
// long.
constexpr auto kDrain = std::chrono::seconds(2);

Result<std::unique_ptr<http::Server>> PlatformListen(http::ServerOptions o, http::Handler h) {
    auto srv = std::make_unique<http::Server>(std::move(o), std::move(h));
    TL_CHECK(srv->Start());
    return srv;
}

// The endpoint's HTTP limits: a head of 16 KiB in 5 s (one header line may
// fill it), a body of 1 MiB in 10 s more, 30 s to write the answer.
http::ServerOptions EndpointOptions(int port) {
    http::ServerOptions o;
    // The loopback address keeps the port unreachable from other machines.
    o.host = "127.0.0.1";
    o.port = port;
    o.limits.maxHead = 16 * 1024;
    o.limits.maxBody = kMaxBody;
    o.headTimeout = std::chrono::seconds(5);
    o.bodyTimeout = std::chrono::seconds(10);
    o.answerTimeout = std::chrono::seconds(30);
    o.idleTimeout = std::chrono::seconds(60);
    o.refusalWriter = WordRefusal;
    return o;
}

}  // namespace

// The port is the one requested, not one read back from the server; Apply compares it to decide
// whether a restart is needed.
struct Manager::Instance {
    std::unique_ptr<http::Server> srv;
    int port = 0;
};

// A null logger becomes a discarding one, so log_ can be used unchecked. clock_ reads opts_, which
// therefore has to be declared before it. A clock passed in is borrowed and must outlive the
// manager.
Manager::Manager(std::shared_ptr<logger::Logger> log, ManagerOptions opts)
    : log_(log ? std::move(log) : logger::NewDiscard()),
      opts_(std::move(opts)),
      clock_(opts_.clock != nullptr ? opts_.clock : &base::SystemClock()) {
    if (!opts_.listen) opts_.listen = PlatformListen;
    if (!opts_.tools) opts_.tools = Tools;
}

// The server's handlers use this object through a raw pointer and a reference, so the server must
// be gone before the members are destroyed.
Manager::~Manager() { Stop(); }

void Manager::SetReader(std::shared_ptr<Reader> reader) {
    std::unique_lock lock(mu_);
    reader_ = std::move(reader);
}

void Manager::SetOpener(std::shared_ptr<Opener> opener) {
    std::unique_lock lock(mu_);
    opener_ = std::move(opener);
}

void Manager::SetAccess(AccessChecker access) {
    std::unique_lock lock(mu_);
    access_ = std::move(access);
}

// Returns a shared pointer copied under the lock, so a call keeps its reader alive even if
// SetReader replaces it meanwhile.
std::shared_ptr<Reader> Manager::DataReader() const {
    std::shared_lock lock(mu_);
    return reader_;
}

std::shared_ptr<Opener> Manager::WindowOpener() const {
    std::shared_lock lock(mu_);
    return opener_;
}

AccessChecker Manager::Access() const {
    std::shared_lock lock(mu_);
    return access_;
}

// The opener is not required: without one the endpoint still starts.
bool Manager::Ready() const {
    std::shared_lock lock(mu_);
    return reader_ != nullptr && access_ != nullptr;
}

connector::Status Manager::Status() const {
    std::shared_lock lock(mu_);
    return status_;
}

connector::Status Manager::SetStatus(bool running, int port, std::string_view code, std::string message) {
    std::unique_lock lock(mu_);
    status_ = connector::Status{running, running ? port : 0, std::string(code), std::move(message)};
    return status_;
}

// The order of checks decides which error is shown: an enabled request with a blank key and port
// 80 reports token_missing, not invalid_port. A disabled request reports no error, whatever its
// port or key.
connector::Status Manager::Apply(ApplyRequest req) {
    // The digest changes first, whatever the outcome, so that a new key
    // counts from the next request even while the endpoint keeps running.
    // It changes under applyMu_, so that two Apply calls at once cannot
    // leave the key of one beside the state of the other.
    const std::string key = base::TrimSpace(req.Token);
    std::lock_guard apply(applyMu_);
    if (key.empty()) {
        token_.store(nullptr);
    } else {
        token_.store(std::make_shared<const Digest>(DigestToken(key)));
    }
    if (!req.Enabled) {
        StopLocked();
        return SetStatus(false, 0, "", "");
    }
    if (key.empty()) {
        StopLocked();
        return SetStatus(false, 0, kTokenMissing, "尚未生成连接密钥，请在设置中重新保存以自动生成");
    }
    if (req.Port < 1024 || req.Port > 65535) {
        StopLocked();
        return SetStatus(false, 0, kInvalidPort, fmt::format("端口 {} 不合法，应在 1024-65535 之间", req.Port));
    }
    if (!Ready()) {
        StopLocked();
        return SetStatus(false, 0, kNotReady, "AI 连接器数据源尚未就绪，请重启应用后再试");
    }
    {
        // The shared lock is released before SetStatus, which locks mu_ exclusively and would
        // otherwise deadlock. inst_ cannot change in between, because applyMu_ is held.
        std::shared_lock lock(mu_);
        if (inst_ && inst_->port == req.Port) {
            lock.unlock();
            serving_.store(true);
            return SetStatus(true, req.Port, "", "");
        }
    }
    // The old endpoint goes first. If the new port then fails to open, nothing runs; the old one
    // is not brought back.
    StopLocked();
    auto started = StartLocked(req.Port);
    if (!started) {
        auto [code, message] = ClassifyListenError(req.Port, started.error());
        log_->Warn("连接器监听失败", {{"port", req.Port}, {"error", started.error()}});
        return SetStatus(false, 0, code, std::move(message));
    }
    {
        std::unique_lock lock(mu_);
        inst_ = std::move(*started);
    }
    serving_.store(true);
    log_->Info("连接器已启动", {{"port", req.Port}});
    return SetStatus(true, req.Port, "", "");
}

void Manager::Stop() {
    std::lock_guard apply(applyMu_);
    StopLocked();
    SetStatus(false, 0, "", "");
}

Result<std::unique_ptr<Manager::Instance>> Manager::StartLocked(int port) {
    // Every start builds its own tool server; nothing of it outlives a stop.
    auto tools = std::make_shared<ToolServer>(log_, std::make_shared<Toolset>(*this), opts_.tools());
    http::Handler mcp = [tools](const http::Request& req, http::Response& resp) { tools->ServeHTTP(req, resp); };
    // The digest is loaded anew at each call, which is how a changed key takes effect without a
    // restart.
    DigestSource digest = [this] { return token_.load(); };
    auto handler = NewHTTPHandler(log_, port, std::move(digest), std::move(mcp));
    auto srv = TL_TRY(opts_.listen(EndpointOptions(port), std::move(handler)));
    auto inst = std::make_unique<Instance>();
    inst->srv = std::move(srv);
    inst->port = port;
    return inst;
}

void Manager::StopLocked() {
    // Calls arriving from now on are refused, before the drain begins.
    serving_.store(false);
    std::unique_ptr<Instance> inst;
    {
        // The instance is moved out under mu_ but drained after its release. Calls under way read
        // the hooks through mu_, so holding it would block the very calls the drain waits for.
        std::unique_lock lock(mu_);
        inst = std::move(inst_);
    }
    if (!inst) return;
    inst->srv->StopDraining(kDrain);
    inst.reset();
    log_->Info("连接器已停止");
}

std::pair<std::string, std::string> ClassifyListenError(int port, const Error& err) {
    if (err.Is(http::ErrAddressInUse)) {
        return {std::string(kPortInUse),
                fmt::format("端口 {} 已被其他程序占用，请更换端口或关闭占用该端口的程序", port)};
    }
    return {std::string(kListenFailed), fmt::format("无法监听端口 {}：{}", port, err.Text())};
}

Result<std::string> GenerateToken() {
    auto raw = platform::crypto::RandomBytes(32);
    if (!raw) return Fail(Error::Wrap("生成连接密钥失败", raw.error()));
    return "tl_" + base::EncodeBase64Url(*raw);
}

// The registered step shares ownership, so the manager lives at least as long as the step is kept.
std::shared_ptr<Manager> New(std::shared_ptr<logger::Logger> log, const RegisterStop& registerStop,
                             ManagerOptions opts) {
    auto m = std::make_shared<Manager>(std::move(log), std::move(opts));
    if (registerStop) registerStop("connector server", [m] { m->Stop(); });
    return m;
}

}  // namespace tellam::infra::connector
