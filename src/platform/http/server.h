#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/http/http.h"
#include "platform/http/request_reader.h"

namespace tellam::platform::http {

// The cause of Start's failure when another socket holds the address.
inline const Error ErrAddressInUse = Error::New("端口已被占用");

// Words an answer the server gives on its own (a request refused before any
// handler saw it: 400, 408, 413, 431, 503, …): `status` and the server's own
// short text in, the answer's headers and body out. The status stays, and
// the connection is closed after it.
using RefusalWriter = std::function<void(int status, std::string_view text, Response& out)>;

struct ServerOptions {
    std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address
    int port = 0;                    // 0: any free port
    // Threads that run handlers and write their answers. A connection holds
    // one only from the moment its request is complete until its answer is
    // written (an event stream: for as long as it streams).
    std::size_t threads = 8;
    std::size_t maxConnections = 256;
    // Connections from one peer address beyond this are answered 503 and
    // closed at once, unless one of them is still waiting for its first
    // request (see below).
    std::size_t maxPerPeer = 32;
    RequestLimits limits{};
    // From the first byte of a request to the end of its head, whatever the
    // pace of the bytes in between.
    std::chrono::milliseconds headTimeout{std::chrono::seconds(10)};
    // From the end of the head to the end of the body.
    std::chrono::milliseconds bodyTimeout{std::chrono::seconds(30)};
    // How long an open connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(5)};
    // A connection that has not yet delivered a whole request has this long,
    // from its accept, to deliver the head of its first one. At a cap such
    // connections give way: a new connection takes the place of the oldest
    // of them (of the same peer at the cap per peer), so that a program
    // holding connections open without using them cannot lock out the
    // clients that do.
    std::chrono::milliseconds firstRequestTimeout{std::chrono::seconds(3)};
    // How long one write may wait for the peer to take bytes.
    std::chrono::milliseconds writeTimeout{std::chrono::seconds(10)};
    // How long writing one whole answer may take (an event stream excepted:
    // it lasts as long as it has news). A peer that takes a byte now and
    // then would otherwise hold a handler thread for good.
    std::chrono::milliseconds answerTimeout{std::chrono::seconds(60)};
    // Empty: refusals are plain text.
    RefusalWriter refusalWriter;
};

// The one HTTP/1.1 server of the program (the headless bridge; the phone
// server and the AI connector are meant to sit on it too), hardened for
// peers that do not play fair.
//
// Why not cpp-httplib's server: Debian ships it compiled, so its header caps
// are fixed at its build, and it gives every connection one pool thread from
// its first byte, with only a per-read time-out. Thirty half-sent requests
// held thirty threads, and every other call waited for them; a chunked body
// was read whole whatever its size, since its cap counts only Content-Length;
// and it cut ranges that the handler had already cut. None of that can be
// set from outside the library.
//
// The design instead: one reactor thread owns every connection that is not
// being answered. It accepts (with a cap per peer address and in all), reads
// without blocking and feeds the bytes to a RequestReader, which holds the
// head and the body to their caps whatever the framing; it enforces the
// total deadlines of the head and of the body, and closes idle connections.
// Only a complete request goes to the thread pool, so a slow or silent peer
// costs a file descriptor and a buffer, never a thread. A worker runs the
// handler, writes the answer (each write bounded by `writeTimeout`) and
// hands a kept-alive connection back to the reactor. A refused request gets
// its status (408, 413, 431, …) and "Connection: close"; whatever the peer
// still sends is read and dropped for a moment, so that it can read the
// answer before the connection goes.
//
// What the server adds to an answer: the framing (Content-Length, or chunked
// for a `stream`), "Connection: close" when it will close. A handler's own
// Content-Length is kept only for HEAD, where the body is not sent; the
// handler's answer is sent as it is: no ranges or compression are applied
// on top.
class Server {
public:
    Server(ServerOptions opts, Handler handler);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving.
    [[nodiscard]] Status Start();
    // Closes every connection and waits for the threads; handlers still
    // running should notice Stopping() (a streaming producer's writes
    // fail).
    void Stop();
    // Stops taking connections and requests at once, lets the answers under
    // way (and requests already complete) finish for up to `deadline`, then
    // stops as Stop does. Connections that wait for their next request, or
    // are still sending one, are closed.
    void StopDraining(std::chrono::milliseconds deadline);

    int Port() const { return port_; }
    bool Stopping() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace tellam::platform::http
