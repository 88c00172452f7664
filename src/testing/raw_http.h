#pragma once

// An HTTP client for tests that writes raw bytes, so that requests can be
// cut short, sent slowly, framed oddly or sent from another loopback
// address, and that shows every header of an answer as it came.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/unique_fd.h"
#include "platform/http/http.h"

namespace tellam::testing {

struct Answer {
    int status = 0;
    platform::http::Headers headers;
    std::string body;

    std::size_t Count(std::string_view name) const { return headers.count(name); }
    std::string Header(std::string_view name) const;
};

class RawClient {
public:
    // Connects to 127.0.0.1:port from the address `from`.
    explicit RawClient(int port, const char* from = "127.0.0.1");
    bool Connected() const { return connected_; }
    // The client's own port, as the server sees it.
    int LocalPort() const;

    // False once the peer no longer takes bytes.
    bool Send(std::string_view data);
    // Whether bytes (or the end) arrive within `wait`.
    bool Readable(std::chrono::milliseconds wait);
    // The next answer, its body by length, chunks or the end of the
    // connection (none for HEAD); nullopt when none came within `wait`.
    std::optional<Answer> Read(bool head_request = false,
                               std::chrono::milliseconds wait = std::chrono::seconds(20));
    // Whether the server closed the connection within `wait`.
    bool ClosedWithin(std::chrono::milliseconds wait);
    // Takes at most `max` bytes off the connection, as a slow reader does;
    // how many came within `wait` (0 also once the server has closed).
    std::size_t Sip(std::size_t max, std::chrono::milliseconds wait);

private:
    bool More(std::chrono::steady_clock::time_point deadline);

    platform::fs::UniqueFd fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string buf_;
};

}  // namespace tellam::testing
