#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/http/http.h"

namespace tellam::platform::http {

struct RequestLimits {
    // The request line and every header line together, and again the
    // trailer lines of a chunked body.
    std::size_t maxHead = 32 * 1024;
    // The body as the handler would get it, whatever its framing.
    std::size_t maxBody = 16 * 1024 * 1024;
};

// Reads HTTP/1.x requests from the bytes of one connection, as they arrive,
// and holds each to the limits before anything of it is handed on: a head
// beyond `maxHead` is refused with 431 before its end is seen, a body
// beyond `maxBody` with 413 as soon as its declared length or its chunks
// pass the cap (a chunked body is counted chunk by chunk, never buffered
// past the cap). It also refuses what would let a proxy and us disagree on
// where a request ends (both Content-Length and Transfer-Encoding, differing
// lengths, folded headers) and compressed request bodies, whose expanded size
// no cap on the wire bounds.
//
// Pure bytes in, requests out: no socket, no clock. The server drives it and
// owns the deadlines.
class RequestReader {
public:
    explicit RequestReader(RequestLimits limits) : limits_(limits) {}

    enum class Progress { NeedMore, Complete, Refused };

    // Consumes what it can from the front of `in`; bytes after a complete
    // request (a pipelined next one) stay in `in`.
    Progress Feed(std::string& in);

    // Whether any byte of the current request has been seen.
    bool Started() const { return phase_ != Phase::Idle; }
    // Whether the head is complete and the body is being read.
    bool InBody() const { return phase_ == Phase::Body || phase_ == Phase::Trailers; }
    // The client waits for "100 Continue" before it sends the body; true
    // once, until ContinueSent.
    bool WantsContinue() const { return wants_continue_; }
    void ContinueSent() { wants_continue_ = false; }

    // After Complete: the request, and whether the connection may carry
    // another one. The reader is then ready for the next request.
    Request Take();
    bool KeepAlive() const { return keep_alive_; }

    // After Refused: the status to answer with (the connection is closed
    // after it) and a short text for the answer's body.
    int RefusalStatus() const { return refusal_status_; }
    const std::string& RefusalText() const { return refusal_text_; }

private:
    enum class Phase { Idle, Head, Body, Trailers, Done, Refused };
    enum class Framing { None, Length, Chunked };
    enum class Chunk { Size, Data, DataEnd };

    Progress Refuse(int status, std::string text);
    Progress ParseHead(std::string_view head);
    Progress FeedBody(std::string& in);
    Progress FeedChunked(std::string& in);
    Progress FeedTrailers(std::string& in);

    RequestLimits limits_;
    Phase phase_ = Phase::Idle;
    Request req_;
    bool keep_alive_ = true;
    bool wants_continue_ = false;
    Framing framing_ = Framing::None;
    uint64_t remaining_ = 0;  // of the declared length, or of the current chunk
    Chunk chunk_ = Chunk::Size;
    std::size_t trailer_bytes_ = 0;
    int refusal_status_ = 0;
    std::string refusal_text_;
};

}  // namespace tellam::platform::http
