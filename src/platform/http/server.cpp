/*
 * Serves HTTP with one reactor thread, which accepts connections and reads requests, and a set of
 * workers, which run the handler and write answers. A connection has one owner at a time: it sits
 * in the reactor's map while a request is read, moves with its job through `jobs` to a worker, and
 * comes back through `returning` if it is kept alive. A pipe wakes the reactor from poll for such
 * returns and for a stop. Start must succeed before anything is served, and Stop or StopDraining
 * ends the threads before the shared state goes away.
 */
#include "platform/http/server.h"

#include "base/signal_stack.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "platform/fs/unique_fd.h"

namespace tellam::platform::http {
namespace {

using Clock = std::chrono::steady_clock;
using fs::UniqueFd;

// Bytes taken from one connection per turn of the reactor, so that one fast
// sender does not starve the others.
constexpr std::size_t kReadTurn = 256 * 1024;
// After a refusal: how long, and how much, of what the peer still sends is
// read and dropped before the connection is closed.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 1024 * 1024;

const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 412: return "Precondition Failed";
        case 413: return "Content Too Large";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Status";
    }
}

// These answers end at the empty line after their headers, so they get neither a body nor a
// Content-Length.
bool Bodiless(int status) { return status < 200 || status == 204 || status == 304; }

// A header a handler set that would break the framing or split the answer.
bool Unsendable(const std::string& name, const std::string& value) {
    // A CR or LF inside a name or value would end the header line early and let the rest pass for
    // another header or a body.
    auto bad = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (name.empty() || bad(name) || bad(value)) return true;
    const auto lower = base::AsciiLower(name);
    // The server works these out itself from the body and the connection's state; a second copy
    // from a handler could contradict them.
    return lower == "content-length" || lower == "transfer-encoding" || lower == "connection" || lower == "keep-alive";
}

// Builds a whole answer that closes the connection, for requests that do not reach the handler.
// With a writer, the headers and body come from it, but the status line keeps the given status,
// and length and closing are still set here.
std::string Refusal(int status, std::string_view text, const RefusalWriter& writer) {
    if (!writer) {
        return fmt::format("HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
                           "Connection: close\r\n\r\n{}",
                           status, Reason(status), text.size(), text);
    }
    Response worded;
    writer(status, text, worded);
    std::string out = fmt::format("HTTP/1.1 {} {}\r\n", status, Reason(status));
    for (const auto& [k, v] : worded.headers) {
        if (!Unsendable(k, v)) out += fmt::format("{}: {}\r\n", k, v);
    }
    out += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", worded.body.size());
    return out + worded.body;
}

struct Peer {
    std::string address;
    int port = 0;
};

Peer PeerOf(const sockaddr_storage& ss) {
    // The zeroed buffer makes an address of another family come out as an empty string with port
    // 0.
    char buf[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (ss.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(ss);
        ::inet_ntop(AF_INET, &v4.sin_addr, buf, sizeof buf);
        port = ntohs(v4.sin_port);
    } else if (ss.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(ss);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof buf);
        port = ntohs(v6.sin6_port);
    }
    return {buf, port};
}

// Sends what the socket takes now, without waiting: for the reactor's short
// answers (100 Continue, refusals), which fit an empty send buffer.
void SendNow(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default would end the process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

// State shared by the reactor and the workers. `mu` guards `jobs`, `returning`, `perPeer`, `open`
// and `answering` while the threads run. The reactor's own map of connections is local to
// RunReactor and needs no lock, because ownership of a connection passes between threads through
// the guarded containers.
struct Server::Impl {
    struct Conn {
        Conn(int f, std::string p, int pp, RequestLimits limits) : fd(f), peer(std::move(p)), peerPort(pp), reader(limits) {}
        UniqueFd fd;
        std::string peer;
        int peerPort = 0;
        // Bytes received but not yet consumed by the reader. They travel with the connection to
        // the worker and back, so a pipelined request is kept.
        std::string in;
        RequestReader reader;
        // The one time by which the reactor closes this connection; it is moved as the connection
        // goes from idle to head, body or lingering.
        Clock::time_point deadline;
        Clock::time_point accepted = Clock::now();
        // Has handed a whole request on; until then it gives way at the caps.
        bool proven = false;
        bool lingering = false;
        std::size_t dropped = 0;
    };
    using ConnPtr = std::unique_ptr<Conn>;
    struct Job {
        ConnPtr conn;
        Request req;
        bool keepAlive;
    };

    Impl(ServerOptions o, Handler h) : opts(std::move(o)), handler(std::move(h)) {}

    ServerOptions opts;
    Handler handler;
    UniqueFd listener, wakeRead, wakeWrite;
    std::thread reactor;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};
    // A draining stop: no new connections or requests, answers go on.
    std::atomic<bool> draining{false};

    std::mutex mu;
    std::condition_variable cv;
    std::deque<Job> jobs;
    std::vector<ConnPtr> returning;  // kept-alive connections, back from the workers
    // Open connections by address, those held by workers included. An entry goes when its count
    // reaches zero, so the map does not grow with every address ever seen.
    std::unordered_map<std::string, std::size_t> perPeer;
    std::size_t open = 0;
    std::set<int> answering;  // descriptors a worker writes to, shut down at Stop
    std::condition_variable idle;  // a worker finished a job (a draining stop waits on it)

    void Wake() {
        const char c = 1;
        // The result can be ignored: the pipe does not block, and if it is full the reactor has a
        // wake-up waiting anyway.
        [[maybe_unused]] auto n = ::write(wakeWrite.Get(), &c, 1);
    }

    // The one way to give up a counted connection: it takes it out of both counts and closes it.
    // Dropping the pointer alone would close the socket but leave the counts too high, and the
    // caps would slowly shut new peers out. The close itself happens outside the lock.
    void Release(ConnPtr& c) {
        if (!c) return;
        {
            std::lock_guard lock(mu);
            if (auto it = perPeer.find(c->peer); it != perPeer.end() && --it->second == 0) perPeer.erase(it);
            --open;
        }
        c.reset();
    }

    // Takes connections until the listener has no more, which its non-blocking mode reports as an
    // error that ends the loop. A full server makes room where it can before it answers 503.
    void Accept(std::unordered_map<int, ConnPtr>& conns, Clock::time_point& accept_paused_until) {
        for (;;) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            int fd = ::accept4(listener.Get(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                // Out of descriptors: the pending peers wait in the backlog a
                // moment instead of spinning the reactor.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    accept_paused_until = Clock::now() + std::chrono::milliseconds(100);
                }
                return;
            }
            // Owns the descriptor until a Conn takes it, so the refusal below closes the socket
            // simply by going on with the loop.
            UniqueFd owned(fd);
            Peer peer = PeerOf(ss);
            // Only this thread adds to the counts, so what is read here
            // holds until the new connection is counted below.
            bool allFull = false, peerFull = false;
            {
                std::lock_guard lock(mu);
                auto it = perPeer.find(peer.address);
                allFull = open >= opts.maxConnections;
                peerFull = it != perPeer.end() && it->second >= opts.maxPerPeer;
            }
            // A full server may close a waiting connection of any peer. When just this peer's
            // share is used up, one of its own has to go, so that it cannot push out others.
            if ((allFull || peerFull) && !EvictWaiting(conns, allFull ? nullptr : &peer.address)) {
                SendNow(fd, Refusal(503, "连接过多，请稍后再试", opts.refusalWriter));
                continue;
            }
            {
                std::lock_guard lock(mu);
                ++perPeer[peer.address];
                ++open;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Conn>(owned.Release(), std::move(peer.address), peer.port, opts.limits);
            // The shorter limit applies until a first request is through. With 60 seconds idle and
            // 10 for the first request, a new connection would have 10.
            c->deadline = c->accepted + std::min(opts.idleTimeout, opts.firstRequestTimeout);
            conns.emplace(fd, std::move(c));
        }
    }

    // Closes the oldest connection (of `peer`, when given) that has not yet
    // delivered a request; false when there is none.
    bool EvictWaiting(std::unordered_map<int, ConnPtr>& conns, const std::string* peer) {
        // The scan goes over all connections, which is acceptable since it runs only when a cap
        // has been reached.
        auto oldest = conns.end();
        for (auto it = conns.begin(); it != conns.end(); ++it) {
            const Conn& c = *it->second;
            if (c.proven || (peer != nullptr && c.peer != *peer)) continue;
            if (oldest == conns.end() || c.accepted < oldest->second->accepted) oldest = it;
        }
        if (oldest == conns.end()) return false;
        // Releasing comes before erasing, because erasing alone would close the connection without
        // lowering the counts.
        Release(oldest->second);
        conns.erase(oldest);
        return true;
    }

    void Refuse(Conn& c) {
        // Closing a socket with unread input can make TCP reset the connection, and the peer might
        // lose the answer. So the sending side is shut, and what still arrives is read and dropped
        // for a while before the close.
        SendNow(c.fd.Get(), Refusal(c.reader.RefusalStatus(), c.reader.RefusalText(), opts.refusalWriter));
        ::shutdown(c.fd.Get(), SHUT_WR);
        c.lingering = true;
        c.in.clear();
        c.deadline = Clock::now() + kLinger;
    }

    // Feeds what was read to the reader; true when the connection left the
    // reactor (its request went to a worker).
    bool Advance(std::unordered_map<int, ConnPtr>& conns, ConnPtr& c) {
        // The state before Feed is kept to see which border this input crossed. Deadlines change
        // at these crossings and not with each byte, so a peer that trickles its request gains no
        // time by it.
        const bool started = c->reader.Started(), in_body = c->reader.InBody();
        const auto progress = c->reader.Feed(c->in);
        const auto now = Clock::now();
        if (!started && c->reader.Started()) {
            // A first request's head is still due by the first deadline.
            c->deadline = c->proven ? now + opts.headTimeout : std::min(c->deadline, now + opts.headTimeout);
        }
        if (!in_body && c->reader.InBody()) c->deadline = now + opts.bodyTimeout;
        // One Feed may go from the head right into the body, so this is asked after every call.
        // ContinueSent makes sure that the interim answer goes out once.
        if (c->reader.WantsContinue()) {
            SendNow(c->fd.Get(), "HTTP/1.1 100 Continue\r\n\r\n");
            c->reader.ContinueSent();
        }
        switch (progress) {
            case RequestReader::Progress::NeedMore: return false;
            case RequestReader::Progress::Refused: Refuse(*c); return false;
            case RequestReader::Progress::Complete: break;
        }
        c->proven = true;
        // Braced initialisers run from left to right, so Take comes before KeepAlive; the reader
        // keeps that flag through Take.
        Job job{nullptr, c->reader.Take(), c->reader.KeepAlive()};
        job.req.peerAddress = c->peer;
        job.req.peerPort = c->peerPort;
        // The key is read while `c` still owns the connection. For one just back from a worker
        // there is no entry in the map, and the erase does nothing.
        const int fd = c->fd.Get();
        job.conn = std::move(c);
        conns.erase(fd);
        {
            std::lock_guard lock(mu);
            jobs.push_back(std::move(job));
        }
        cv.notify_one();
        return true;
    }

    // Reads what the peer sent; false when the connection is done with.
    bool ReadFrom(Conn& c) {
        char buf[16 * 1024];
        std::size_t turn = 0;
        // The turn ends after 256 KiB, sixteen full buffers. Poll reports the socket again as long
        // as data is left in it, so stopping early loses nothing.
        while (turn < kReadTurn) {
            ssize_t n = ::recv(c.fd.Get(), buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            // No more data for now is the normal way out and keeps the connection; any other error
            // gives it up.
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (n == 0) return false;
            turn += static_cast<std::size_t>(n);
            if (c.lingering) {
                c.dropped += static_cast<std::size_t>(n);
                if (c.dropped > kLingerBytes) return false;
                continue;
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            // The reader consumes a body as it comes; a head waits in `in`
            // only up to its cap.
            if (c.in.size() > opts.limits.maxHead + sizeof buf) break;
        }
        return true;
    }

    // Each turn takes back connections from the workers, sleeps until input, a wake-up or the
    // nearest deadline, accepts, reads, and then closes what is overdue. Sweeping last means that
    // a request completed in this turn is not timed out.
    void RunReactor() {
        std::unordered_map<int, ConnPtr> conns;
        Clock::time_point accept_paused_until{};
        std::vector<pollfd> fds;
        while (!stopping.load() && !draining.load()) {
            std::vector<ConnPtr> back;
            {
                std::lock_guard lock(mu);
                // Swapping keeps the lock short; the connections are handled after it is released,
                // and Advance takes the same lock itself.
                back.swap(returning);
            }
            for (auto& c : back) {
                c->deadline = Clock::now() + opts.idleTimeout;
                // Poll would not report bytes that were already read into `in`, so a request
                // waiting there has to be fed now or it might sit until the idle deadline.
                if (!c->in.empty() && Advance(conns, c)) continue;  // pipelined
                if (c) conns.emplace(c->fd.Get(), std::move(c));
            }

            auto now = Clock::now();
            auto next = now + std::chrono::seconds(60);
            for (auto& [fd, c] : conns) next = std::min(next, c->deadline);
            fds.clear();
            // The order is fixed: the wake pipe at 0, the listener at 1 when accepting, then the
            // connections. `first_conn` further down follows from it.
            fds.push_back({wakeRead.Get(), POLLIN, 0});
            const bool accepting = now >= accept_paused_until;
            if (accepting) {
                fds.push_back({listener.Get(), POLLIN, 0});
            } else {
                next = std::min(next, accept_paused_until);
            }
            for (auto& [fd, c] : conns) fds.push_back({fd, POLLIN, 0});
            // Rounding up avoids waking a fraction of a millisecond early and spinning with a zero
            // wait. The lower bound of zero matters because poll takes a negative time as "wait
            // forever".
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration::zero()));
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
            if (ready < 0 && errno != EINTR) break;
            if (stopping.load() || draining.load()) break;

            std::size_t first_conn = 1;
            if (fds[0].revents) {
                char drain[64];
                // Emptied completely, as one byte left behind would make the next poll return at
                // once. Several wake-ups may thus count as one.
                while (::read(wakeRead.Get(), drain, sizeof drain) > 0) {
                }
            }
            if (accepting) {
                first_conn = 2;
                if (fds[1].revents & POLLIN) Accept(conns, accept_paused_until);
            }
            for (std::size_t i = first_conn; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                auto it = conns.find(fds[i].fd);
                // Accept may have evicted a connection polled in this turn. If a new one has taken
                // over its descriptor number, the non-blocking read merely finds whatever that one
                // has sent, possibly nothing.
                if (it == conns.end()) continue;
                ConnPtr& c = it->second;
                if (!ReadFrom(*c)) {
                    Release(c);
                    conns.erase(it);
                    continue;
                }
                if (!c->lingering) Advance(conns, c);
            }

            now = Clock::now();
            for (auto it = conns.begin(); it != conns.end();) {
                ConnPtr& c = it->second;
                if (c->deadline > now) {
                    ++it;
                    continue;
                }
                // A peer in the middle of a request is told why; an idle one is closed without a
                // word, and a lingering one has had its answer.
                if (!c->lingering && c->reader.Started()) {
                    SendNow(c->fd.Get(), Refusal(408, "请求超时", opts.refusalWriter));
                }
                Release(c);
                it = conns.erase(it);
            }
        }
        // Connections with workers are not in this map and are left to them.
        for (auto& [fd, c] : conns) Release(c);
    }

    // Each wait for the peer is bounded by the write time-out and, when
    // given, all of them together by `deadline`.
    bool SendAll(int fd, std::string_view data, std::optional<Clock::time_point> deadline = std::nullopt) {
        // The socket does not block, so a full send buffer shows as EAGAIN and the wait is done by
        // poll, where time limits and a stop can end it.
        while (!data.empty()) {
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                auto wait = opts.writeTimeout;
                if (deadline) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                    if (left.count() <= 0) return false;
                    // With a write time-out of 30 seconds and 5 seconds left for the whole answer,
                    // this wait lasts at most 5.
                    wait = std::min(wait, left);
                }
                pollfd p{fd, POLLOUT, 0};
                int r = ::poll(&p, 1, static_cast<int>(wait.count()));
                // Stop shuts the socket down, which ends the poll early; the flag then tells this
                // from room in the buffer.
                if (r <= 0 || stopping.load()) return false;
                continue;
            }
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Writes the answer; false when the connection cannot carry another one.
    bool Answer(int fd, const Request& req, Response& resp, bool keepAlive) {
        const bool head_only = req.method == "HEAD";
        const bool bodiless = Bodiless(resp.status);
        const bool streamed = resp.stream && !head_only && !bodiless;
        // A streamed connection is not reused, whatever the client asked for.
        if (streamed) keepAlive = false;
        std::string out = fmt::format("HTTP/1.1 {} {}\r\n", resp.status, Reason(resp.status));
        for (const auto& [k, v] : resp.headers) {
            if (!Unsendable(k, v)) out += fmt::format("{}: {}\r\n", k, v);
        }
        if (streamed) {
            out += "Transfer-Encoding: chunked\r\n";
        } else if (!bodiless) {
            std::string length = std::to_string(resp.body.size());
            if (head_only && resp.body.empty()) {
                // The length the GET answer would have, as the handler knows it.
                if (auto given = resp.Header("Content-Length")) length = *given;
            }
            out += fmt::format("Content-Length: {}\r\n", length);
        }
        if (!keepAlive) out += "Connection: close\r\n";
        out += "\r\n";
        const bool with_body = !head_only && !bodiless && !streamed && !resp.body.empty();
        const auto deadline = Clock::now() + opts.answerTimeout;
        // Up to 64 KiB, head and body are joined and can leave in one send. A larger body is sent
        // from where it is, which saves copying it.
        if (with_body && resp.body.size() <= 64 * 1024) {
            out += resp.body;
            if (!SendAll(fd, out, deadline)) return false;
        } else {
            if (!SendAll(fd, out, deadline)) return false;
            if (with_body && !SendAll(fd, resp.body, deadline)) return false;
        }
        if (streamed) {
            bool alive = true;
            resp.stream([&](std::string_view piece) {
                if (!alive || stopping.load()) return false;
                // A chunk of size zero would mark the end of the body, so an empty piece is passed
                // over.
                if (piece.empty()) return true;
                // The size goes out in hexadecimal: a piece of 26 bytes starts with "1a". No
                // overall deadline is given, so a stream may last as long as the peer takes each
                // piece within the write time-out.
                alive = SendAll(fd, fmt::format("{:x}\r\n{}\r\n", piece.size(), piece));
                return alive;
            });
            // The last chunk is sent only if every piece got through, so that a peer can tell a
            // broken stream from a finished one.
            if (alive) SendAll(fd, "0\r\n\r\n");
        }
        return keepAlive;
    }

    // Takes one job at a time and runs the handler outside the lock. With more than one worker,
    // the same handler object is called from several threads at once and has to allow for that.
    void RunWorker() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mu);
                cv.wait(lock, [&] { return stopping.load() || !jobs.empty(); });
                // A full stop leaves queued jobs where they are, and Stop releases them. Draining
                // is not checked here, so those jobs are still answered.
                if (stopping.load()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                // Done under the same lock as the pop. Otherwise a draining stop could find both
                // `jobs` and `answering` empty while this job is in hand.
                answering.insert(job.conn->fd.Get());
            }
            Response resp;
            try {
                handler(job.req, resp);
            } catch (...) {
                // The handler may have filled in part of the answer before it threw, so it is
                // dropped as a whole.
                resp = Response{};
                resp.status = 500;
                resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
                resp.body = "服务器内部错误";
            }
            const bool keep =
                Answer(job.conn->fd.Get(), job.req, resp, job.keepAlive && !stopping.load() && !draining.load());
            {
                std::lock_guard lock(mu);
                // The descriptor leaves the set before it can be closed. After a close its number
                // could belong to another socket, and Stop would shut that one down.
                answering.erase(job.conn->fd.Get());
                // The flags are read again under the lock, as a stop may have begun while the
                // answer was written.
                if (keep && !stopping.load() && !draining.load()) {
                    returning.push_back(std::move(job.conn));
                }
            }
            idle.notify_all();
            if (job.conn) {
                Release(job.conn);
            } else {
                // Without this the reactor would not notice the returned connection until its
                // current poll ended for some other reason.
                Wake();
            }
        }
    }
};

Server::Server(ServerOptions opts, Handler handler) : impl_(std::make_unique<Impl>(std::move(opts), std::move(handler))) {}

// The threads hold a reference to the Impl, so they must be joined before it is destroyed.
Server::~Server() { Stop(); }

bool Server::Stopping() const { return impl_->stopping.load(); }

Status Server::Start() {
    auto& d = *impl_;
    sockaddr_storage ss{};
    socklen_t len = 0;
    // The host is tried as IPv4 and then as IPv6, numeric in both cases; a name such as
    // "localhost" is not resolved and fails.
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&ss); ::inet_pton(AF_INET, d.opts.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(d.opts.port));
        len = sizeof(sockaddr_in);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss); ::inet_pton(AF_INET6, d.opts.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(d.opts.port));
        len = sizeof(sockaddr_in6);
    } else {
        return Fail(fmt::format("监听地址无效：{}", d.opts.host));
    }
    UniqueFd sock(::socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!sock) return Fail(Error::FromErrno("创建监听套接字失败", errno));
    const int one = 1;
    ::setsockopt(sock.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const std::string where = fmt::format("{}:{}", d.opts.host, d.opts.port);
    if (::bind(sock.Get(), reinterpret_cast<sockaddr*>(&ss), len) != 0) {
        if (errno == EADDRINUSE) return Fail(Error::Wrap(fmt::format("无法监听 {}", where), ErrAddressInUse));
        return Fail(Error::FromErrno(fmt::format("无法监听 {}", where), errno));
    }
    if (::listen(sock.Get(), 128) != 0) return Fail(Error::FromErrno(fmt::format("无法监听 {}", where), errno));
    sockaddr_storage bound{};
    socklen_t blen = sizeof bound;
    ::getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&bound), &blen);
    // Asked of the socket and not taken from the options, because port 0 lets the system choose
    // one.
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    int pipe_fds[2];
    // Neither end may block: the reactor reads the pipe until it is empty, and a worker must not
    // hang on a full one.
    if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return Fail(Error::FromErrno("创建管道失败", errno));
    d.wakeRead.Reset(pipe_fds[0]);
    d.wakeWrite.Reset(pipe_fds[1]);
    d.listener = std::move(sock);
    // The flags are cleared before any thread starts, which also lets a stopped server be started
    // again.
    d.stopping.store(false);
    d.draining.store(false);
    // Requests are read and answered on these threads: a fault on one of
    // them must still leave a crash report, so each has a signal stack.
    d.reactor = std::thread([&d] {
        base::UseSignalStack();
        d.RunReactor();
    });
    // At least one worker is needed, or accepted requests would stay in the queue.
    const std::size_t threads = std::max<std::size_t>(1, d.opts.threads);
    for (std::size_t i = 0; i < threads; ++i) {
        d.workers.emplace_back([&d] {
            base::UseSignalStack();
            d.RunWorker();
        });
    }
    return Ok();
}

// Stops in two steps: the reactor ends first, so no new jobs can arrive, and then the workers get
// up to `deadline` to finish those queued or under way. Stop cuts off what is left.
void Server::StopDraining(std::chrono::milliseconds deadline) {
    auto& d = *impl_;
    if (!d.reactor.joinable()) return;
    d.draining.store(true);
    d.Wake();
    // The reactor lets go of every connection it holds and ends; closing the
    // listener then refuses new peers at once instead of leaving them in the
    // backlog until the answers under way are done.
    d.reactor.join();
    d.listener.Reset();
    // A kept-alive connection a worker handed back just before the drain
    // began never reached the reactor again: close it now, or its peer would
    // wait for an answer until the whole drain is over. Workers see
    // `draining` under the lock, so none hands one back after this.
    decltype(d.returning) handedBack;
    {
        std::lock_guard lock(d.mu);
        handedBack.swap(d.returning);
    }
    for (auto& c : handedBack) d.Release(c);
    {
        std::unique_lock lock(d.mu);
        // The queue and the set are checked together, as a queued job is not yet in `answering`.
        // Once both are empty the wait ends before its time.
        d.idle.wait_for(lock, deadline, [&] { return d.jobs.empty() && d.answering.empty(); });
    }
    Stop();
}

void Server::Stop() {
    auto& d = *impl_;
    // Both are checked because StopDraining has already joined the reactor when it calls this,
    // while the workers still run. A second call finds neither and returns.
    if (!d.reactor.joinable() && d.workers.empty()) return;
    d.stopping.store(true);
    d.Wake();
    if (d.reactor.joinable()) d.reactor.join();
    {
        // Taking the lock after setting `stopping` also closes a gap: a worker is either before
        // its check of the flag or already waiting, so the notification below cannot slip in
        // between and be missed.
        std::lock_guard lock(d.mu);
        // Wakes workers that wait for a slow peer. The sockets are shut down but not closed, since
        // the workers still own them.
        for (int fd : d.answering) ::shutdown(fd, SHUT_RDWR);
    }
    d.cv.notify_all();
    // A handler must not call Stop, because its worker would then have to join itself.
    for (auto& t : d.workers) t.join();
    d.workers.clear();
    // With all threads joined, nothing else touches the containers, so what is left can be
    // released without holding the lock here; Release takes it for the counts.
    for (auto& job : d.jobs) d.Release(job.conn);
    d.jobs.clear();
    for (auto& c : d.returning) d.Release(c);
    d.returning.clear();
    d.listener.Reset();
}

}  // namespace tellam::platform::http
