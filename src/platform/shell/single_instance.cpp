/*
 * Decides by a file lock whether this process is the running instance, and passes the launch on if
 * it is not. Claim either takes the lock, binds the socket and starts the listener thread, or
 * connects to the holder through HandOver. On the listener thread, Listen accepts one connection
 * at a time, Serve checks and opens the message, and Deliver passes the launch to the callback or
 * holds it until Attach. The destructor stops the thread before it closes the socket and lets go
 * of the lock.
 */
#include "platform/shell/single_instance.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/signal_stack.h"
#include "platform/shell/runtime_dir.h"

namespace tellam::platform::shell {

namespace {

// Opens each hand-over: 4 magic bytes, a 4-byte length in network order, then the sealed bytes. A
// sealed message of 300 bytes is thus 308 on the wire, and the reply is one byte, 'K' for accepted
// or 'E' for refused.
constexpr char kMagic[4] = {'T', 'L', 'S', 'I'};
constexpr std::uint32_t kMaxMessage = 64 * 1024;
constexpr auto kConnectPatience = std::chrono::seconds(3);

// Makes the id usable as a file name: "com.example/app" becomes "com.example_app", so no slash can
// lead out of the runtime folder. It works byte by byte, so a 3-byte UTF-8 character turns into
// three underscores.
std::string SafeId(const std::string& id) {
    std::string out;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        out.push_back(ok ? c : '_');
    }
    return out;
}

// With these set, a stalled send or recv returns an error, which WriteAll and ReadAll report as
// failure. The limit applies to each system call, not to the whole exchange.
void SetTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a peer that has gone away into an error return; without it SIGPIPE
        // could end the process.
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        // Zero means the peer closed early, which counts as failure because the caller needs all n
        // bytes.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

Result<sockaddr_un> Address(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // `>=` keeps one byte for the terminator: if sun_path has 108 bytes, a path of 107 fits and
    // one of 108 is refused. The strcpy below relies on this check.
    if (path.string().size() >= sizeof addr.sun_path) return Fail("单实例套接字路径太长：" + path.string());
    std::strcpy(addr.sun_path, path.c_str());
    return addr;
}

// Sends the sealed message and waits for the running instance's answer.
Status HandOver(const std::filesystem::path& sock, const HandoverKey& key, const std::string& appId,
                const SecondLaunch& self) {
    nlohmann::json msg{{"args", self.args}, {"workingDir", self.workingDir}};
    // Command-line arguments need not be valid UTF-8. The replace handler substitutes bad bytes
    // where dump would otherwise throw.
    auto sealed = TL_TRY(SealHandover(key, appId, msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    auto addr = TL_TRY(Address(sock));
    auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
    for (;;) {
        // Each attempt gets a new socket, since the state of one whose connect failed is not
        // something to build on.
        fs::UniqueFd sock_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!sock_fd) return Fail(Error::FromErrno("创建单实例套接字失败", errno));
        const int fd = sock_fd.Get();
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            SetTimeouts(fd, 3);
            std::uint32_t n = htonl(static_cast<std::uint32_t>(sealed.size()));
            char ack = 0;
            bool ok = WriteAll(fd, kMagic, 4) && WriteAll(fd, reinterpret_cast<char*>(&n), 4) &&
                      WriteAll(fd, sealed.data(), sealed.size()) && ReadAll(fd, &ack, 1);
            // Once connected there is no second attempt: a refusal, a timeout and a closed
            // connection all end the hand-over.
            if (ok && ack == 'K') return Ok();
            return Fail("正在运行的程序没有接受交接消息");
        }
        // Saved first, because closing the socket may overwrite errno.
        int err = errno;
        sock_fd.Reset();
        // The running instance may hold the lock a moment before it listens.
        if (std::chrono::steady_clock::now() >= deadline) {
            return Fail(Error::FromErrno("无法联系正在运行的程序", err));
        }
        // At 50 ms a pause, the 3 seconds of patience allow about 60 attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

SecondLaunch ThisLaunch(std::vector<std::string> args) {
    std::error_code ec;
    // With the error_code overload, a working folder that has been deleted gives an empty string
    // instead of an exception.
    auto dir = std::filesystem::current_path(ec);
    return {std::move(args), ec ? std::string() : dir.string()};
}

Result<std::unique_ptr<SingleInstance>> SingleInstance::Claim(const SingleInstanceOptions& opts,
                                                              const SecondLaunch& self,
                                                              std::function<void(SecondLaunch)> deliver, LogFn log) {
    if (opts.appId.empty()) return Fail("单实例需要应用标识");
    std::filesystem::path dir = opts.runtimeDir;
    if (dir.empty()) dir = TL_TRY(RuntimeDir());
    std::string id = SafeId(opts.appId);
    auto lock_path = dir / (id + ".lock");
    auto sock_path = dir / (id + ".sock");

    // O_CLOEXEC matters for the claim: a flock belongs to the open file description, so a child
    // program that inherited the descriptor would keep the lock after this process ended.
    // O_NOFOLLOW makes the open fail if the name is a symlink.
    fs::UniqueFd lock_fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock_fd) return Fail(Error::FromErrno("打开单实例锁文件失败", errno));
    if (::flock(lock_fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        lock_fd.Reset();
        // EWOULDBLOCK is the one result that means another holder exists; other errors say nothing
        // about a running instance, so no hand-over is tried.
        if (err != EWOULDBLOCK) return Fail(Error::FromErrno("获取单实例锁失败", err));
        if (auto st = HandOver(sock_path, opts.key, opts.appId, self); !st) {
            return Fail(Error::Wrap("程序已经在运行，但交接失败", st.error()));
        }
        // A successful hand-over is still a failed claim, and callers recognise it by this
        // particular error.
        return Fail(ErrAnotherInstance);
    }

    std::unique_ptr<SingleInstance> si(new SingleInstance());
    si->app_id_ = opts.appId;
    si->key_ = opts.key;
    si->deliver_ = std::move(deliver);
    si->log_ = std::move(log);
    // From here on the object owns the lock, so each early return below destroys it and frees the
    // claim.
    si->lock_fd_ = std::move(lock_fd);
    si->socket_path_ = sock_path;

    // We hold the lock, so a socket file left here belongs to a dead instance.
    ::unlink(sock_path.c_str());
    auto addr = TL_TRY(Address(sock_path));
    si->listen_fd_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!si->listen_fd_) return Fail(Error::FromErrno("创建单实例套接字失败", errno));
    // Created private from the start; chmod afterwards would leave a window.
    mode_t old_mask = ::umask(0177);
    int rc = ::bind(si->listen_fd_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (rc != 0) return Fail(Error::FromErrno("绑定单实例套接字失败", errno));
    ::chmod(sock_path.c_str(), 0600);
    if (::listen(si->listen_fd_.Get(), 8) != 0) return Fail(Error::FromErrno("监听单实例套接字失败", errno));
    // The destructor writes to this pipe to wake the listener, whose poll has no timeout.
    int stop_pipe[2];
    if (::pipe2(stop_pipe, O_CLOEXEC) != 0) return Fail(Error::FromErrno("创建管道失败", errno));
    si->stop_read_.Reset(stop_pipe[0]);
    si->stop_write_.Reset(stop_pipe[1]);
    // Started last, when the fields the thread reads are set. It captures the raw pointer because
    // ownership moves to the caller; the object stays at its address, and the destructor joins the
    // thread before any member goes.
    si->listener_ = std::thread([p = si.get()] {
        base::UseSignalStack();
        p->Listen();
    });
    return si;
}

SingleInstance::~SingleInstance() {
    // Not set when Claim failed before creating the pipe; there is then no thread to wake either.
    if (stop_write_) {
        char b = 1;
        [[maybe_unused]] auto w = ::write(stop_write_.Get(), &b, 1);
    }
    // Must come before the listening socket is closed, because Listen still polls that descriptor.
    if (listener_.joinable()) listener_.join();
    // The socket file goes while we still hold the lock, so a new instance
    // never sees a socket that belongs to nobody after claiming it.
    if (listen_fd_) {
        listen_fd_.Reset();
        ::unlink(socket_path_.c_str());
    }
}

void SingleInstance::Listen() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_.Get(), POLLIN, 0}, {stop_read_.Get(), POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // The stop signal is looked at before the socket, so connections still waiting at shutdown
        // are not served.
        if (n < 0 || (fds[1].revents & POLLIN) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        fs::UniqueFd conn(::accept4(listen_fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!conn) continue;
        Serve(conn.Get());
    }
}

void SingleInstance::Attach(std::function<void(SecondLaunch)> deliver, LogFn log) {
    std::lock_guard lock(mu_);
    deliver_ = std::move(deliver);
    log_ = std::move(log);
    std::vector<SecondLaunch> held;
    held.swap(held_);
    if (!deliver_) return;
    // Runs with mu_ held, so the callback must not call Attach on this instance: the mutex is not
    // recursive.
    for (auto& launch : held) deliver_(std::move(launch));
}

void SingleInstance::Deliver(SecondLaunch launch) {
    std::lock_guard lock(mu_);
    if (deliver_) {
        deliver_(std::move(launch));
        return;
    }
    if (held_.size() >= kMaxHeld) {
        // Logs directly instead of through Warn, which would lock mu_ a second time.
        if (log_) log_(LogLevel::Warn, "程序尚未就绪，第二个实例的交接已丢弃", {{"error", "too many held launches"}});
        return;
    }
    held_.push_back(std::move(launch));
}

void SingleInstance::Warn(std::string_view msg, const std::string& why) {
    std::lock_guard lock(mu_);
    if (log_) log_(LogLevel::Warn, msg, {{"error", why}});
}

void SingleInstance::Serve(int conn) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials for the connected peer, so they do not depend on
    // anything in the message.
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
        return Warn("拒绝了其他用户的单实例连接", "peer uid mismatch");
    }
    SetTimeouts(conn, 2);
    char magic[4];
    std::uint32_t size = 0;
    if (!ReadAll(conn, magic, 4) || std::memcmp(magic, kMagic, 4) != 0 ||
        !ReadAll(conn, reinterpret_cast<char*>(&size), 4)) {
        return Warn("单实例交接消息格式不对", "bad header");
    }
    size = ntohl(size);
    // Checked before the buffer is allocated: 65536 is accepted, 65537 is not.
    if (size > kMaxMessage) return Warn("单实例交接消息太长", std::to_string(size));
    std::string sealed(size, '\0');
    if (!ReadAll(conn, sealed.data(), size)) return Warn("读取单实例交接消息失败", "short read");
    char ack = 'E';
    // Needs the same key and the same application id that the sender sealed with.
    auto plain = OpenHandover(key_, app_id_, sealed);
    if (!plain) {
        WriteAll(conn, &ack, 1);
        return Warn("单实例交接消息无法解密，已丢弃", plain.error().Text());
    }
    SecondLaunch launch;
    // A missing field, a wrong type and malformed JSON all throw types derived from
    // json::exception, so one handler covers them.
    try {
        auto j = nlohmann::json::parse(*plain);
        launch.args = j.at("args").get<std::vector<std::string>>();
        launch.workingDir = j.at("workingDir").get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        WriteAll(conn, &ack, 1);
        return Warn("单实例交接消息内容不对，已丢弃", e.what());
    }
    // Answered before delivery, so the second process does not wait for the callback to finish.
    ack = 'K';
    WriteAll(conn, &ack, 1);
    Deliver(std::move(launch));
}

}  // namespace tellam::platform::shell
