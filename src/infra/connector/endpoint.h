#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "infra/logger/logger.h"
#include "platform/http/http.h"

// The chain every request to the connector's endpoint passes before the tool
// server sees it, outermost first: the crash guard, the security headers,
// the authentication checks, then the one path "/mcp".
//
// The key may travel in the query ("/mcp?key=…"), so nothing here logs a
// request target, a header or the key, and a refused request is not logged
// at all.
namespace tellam::infra::connector {

inline constexpr std::string_view kHttpTask = "connector-http";
inline constexpr std::string_view kEndpointPath = "/mcp";

using Digest = std::array<unsigned char, 32>;

// SHA-256 of the key; the endpoint keeps only this.
Digest DigestToken(std::string_view key);
// Compares every byte whatever the first difference (CRYPTO_memcmp), so the
// time taken tells nothing about the stored key.
bool TokenMatches(const Digest& presented, const Digest& stored);

struct PresentedKey {
    std::string key;
    bool presented = false;
};

// The key of a request: a non-empty Authorization header alone decides (the
// "Bearer " scheme in any letter case, else a key counts as presented but
// empty); without one, the first non-empty query value "key", trimmed.
PresentedKey RequestToken(const platform::http::Request& req);

// Whether the peer is a loopback address (127.0.0.0/8 or ::1); an empty or
// unreadable address is not.
bool IsLoopbackRemote(std::string_view peerAddress);

// Whether the Host header names this endpoint: "127.0.0.1", "localhost" or
// "::1" in any letter case, brackets allowed, with the listening port when
// it carries one.
bool HostAllowed(std::string_view host, int port);

// The current key digest, read at every request without a lock; null while
// no key is configured.
using DigestSource = std::function<std::shared_ptr<const Digest>()>;

// A handler that throws is recorded in the crash log under "connector-http"
// and answered 500 "连接器内部错误".
platform::http::Middleware WithRecovery(std::shared_ptr<logger::Logger> log);
// "no-store", "nosniff" and "no-referrer" on every answer, refusals included.
platform::http::Middleware WithSecurityHeaders();
// Loopback peer, no Origin, allowed Host, no OPTIONS, then the key; the
// first failing check answers.
platform::http::Middleware Auth(int port, DigestSource digest);

// The whole chain in front of the tool server's handler `mcp`.
platform::http::Handler NewHTTPHandler(std::shared_ptr<logger::Logger> log, int port, DigestSource digest,
                                       platform::http::Handler mcp);

// A plain-text answer: the text and a line break.
void WriteText(platform::http::Response& resp, int status, std::string_view text);

// The answers the HTTP server gives on its own (a head too large or too
// slow, a body over 1 MiB), in the connector's words and with its headers.
void WordRefusal(int status, std::string_view text, platform::http::Response& out);

}  // namespace tellam::infra::connector
