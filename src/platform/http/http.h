#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tellam::platform::http {

// Header names compare without regard to case.
struct HeaderLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using Headers = std::multimap<std::string, std::string, HeaderLess>;

// One request to an in-process asset server (the window shell's custom
// scheme, the headless bridge). `path` is the URL path as sent, still
// percent-encoded; `query` is what follows "?" without it.
struct Request {
    std::string method = "GET";
    std::string path = "/";
    std::string query;
    Headers headers;
    std::string body;
    // The connection's other end as the HTTP server accepted it (numeric,
    // "192.168.1.20" or "::1"); empty and 0 for in-process requests.
    std::string peerAddress;
    int peerPort = 0;

    std::optional<std::string> Header(std::string_view name) const;
    // "address:port" ("[address]:port" for IPv6), empty without a peer.
    std::string RemoteAddress() const;
    // The value of the first cookie of that name in the Cookie headers;
    // nullopt when none is sent.
    std::optional<std::string> Cookie(std::string_view name) const;
};

// Writes one piece of a streamed answer; false once the peer is gone or the
// server stops, after which the producer should return.
using BodyWriter = std::function<bool(std::string_view)>;

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    // When set, the answer's body is produced by this call instead of `body`,
    // piece by piece (event streams); only the HTTP server honours it, and it
    // sends such an answer chunked and closes the connection after it.
    std::function<void(const BodyWriter&)> stream;

    // Replaces every header of that name.
    void SetHeader(std::string_view name, std::string value);
    std::optional<std::string> Header(std::string_view name) const;
};

// The value of the first `name=value` pair of a query string, decoded
// ("+" is a space); nullopt when missing or badly escaped.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

using Handler = std::function<void(const Request&, Response&)>;
// Takes the next handler and returns the handler to use in front of it.
using Middleware = std::function<Handler(Handler next)>;

}  // namespace tellam::platform::http
