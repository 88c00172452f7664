/*
 * Decides whether an HTTP request may reach the tool server and words the refusals. A request
 * passes from the crash guard through the security headers and the authentication checks to the
 * path check, and the first check that fails writes the answer and ends the chain. The key is
 * taken from the request, hashed and compared with a stored digest that is fetched anew each time.
 * Refusals the HTTP server makes by itself do not pass the chain, so they are worded and given the
 * same headers separately.
 */
#include "infra/connector/endpoint.h"

#include <arpa/inet.h>
#include <cxxabi.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <utility>

#include "base/text.h"
#include "infra/crashlog/crashlog.h"

namespace tellam::infra::connector {

namespace http = platform::http;

// SHA-256 gives 32 bytes, exactly the size of Digest. An empty key has a digest too, so callers
// must rule out an empty key themselves, as Auth does.
Digest DigestToken(std::string_view key) {
    Digest d{};
    unsigned int len = 0;
    EVP_Digest(key.data(), key.size(), d.data(), &len, EVP_sha256(), nullptr);
    return d;
}

bool TokenMatches(const Digest& presented, const Digest& stored) {
    return CRYPTO_memcmp(presented.data(), stored.data(), presented.size()) == 0;
}

PresentedKey RequestToken(const http::Request& req) {
    // An empty header counts as none and lets the query decide.
    if (auto auth = req.Header("Authorization"); auth && !auth->empty()) {
        constexpr std::string_view kScheme = "bearer ";
        // The scheme is seven characters with its blank, so a bare "Bearer" of six is too short.
        // Returning an empty key marked as presented keeps the query from being tried, and Auth
        // then answers 401.
        if (auth->size() < kScheme.size() || base::AsciiLower(auth->substr(0, kScheme.size())) != kScheme) {
            return {"", true};
        }
        return {base::TrimSpace(std::string_view(*auth).substr(kScheme.size())), true};
    }
    if (auto key = http::QueryValue(req.query, "key")) {
        std::string trimmed = base::TrimSpace(*key);
        // A value of blanks only is no key at all, so it ends as not presented.
        if (!trimmed.empty()) return {std::move(trimmed), true};
    }
    return {};
}

bool IsLoopbackRemote(std::string_view peerAddress) {
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string address(peerAddress);
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 loopback peer on a dual-stack socket.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

namespace {

// Host and port as a client writes them: "name:port", "[v6]:port", or a
// host alone ("localhost", "[::1]", "::1"); `hasPort` false for the last.
void SplitHostPort(std::string_view header, std::string_view& host, std::string_view& port, bool& hasPort) {
    host = header;
    hasPort = false;
    if (header.starts_with('[')) {
        const auto close = header.find(']');
        // "[::1]:17832" splits into "::1" and "17832". "[::1]" has nothing after the bracket and
        // stays whole; HostAllowed strips its brackets.
        if (close != std::string_view::npos && close + 1 < header.size() && header[close + 1] == ':') {
            host = header.substr(1, close - 1);
            port = header.substr(close + 2);
            hasPort = true;
        }
        return;
    }
    const auto colon = header.find(':');
    // Splits only at a single colon. "::1" has more than one, so it is a bare IPv6 address and not
    // a host with a port.
    if (colon != std::string_view::npos && header.find(':', colon + 1) == std::string_view::npos) {
        host = header.substr(0, colon);
        port = header.substr(colon + 1);
        hasPort = true;
    }
}

void SetSecurityHeaders(http::Response& resp) {
    resp.SetHeader("Cache-Control", "no-store");
    resp.SetHeader("X-Content-Type-Options", "nosniff");
    resp.SetHeader("Referrer-Policy", "no-referrer");
}

}  // namespace

bool HostAllowed(std::string_view header, int port) {
    std::string_view host;
    std::string_view hostPort;
    bool hasPort = false;
    SplitHostPort(header, host, hostPort, hasPort);
    // The port is compared as text: "localhost:" has an empty port and "localhost:017832" a
    // leading zero, and both are refused for port 17832. Without a port the host alone decides.
    if (hasPort && hostPort != std::to_string(port)) return false;
    while (host.starts_with('[') || host.starts_with(']')) host.remove_prefix(1);
    while (host.ends_with('[') || host.ends_with(']')) host.remove_suffix(1);
    const std::string lower = base::AsciiLower(host);
    return lower == "127.0.0.1" || lower == "localhost" || lower == "::1";
}

// Leaves the other headers alone, so those a caller set before, such as Allow, stay in the answer.
void WriteText(http::Response& resp, int status, std::string_view text) {
    resp.status = status;
    resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
    resp.body = std::string(text) + "\n";
}

http::Middleware WithRecovery(std::shared_ptr<logger::Logger> log) {
    return [log](http::Handler next) -> http::Handler {
        return [log, next = std::move(next)](const http::Request& req, http::Response& resp) {
            try {
                next(req, resp);
            } catch (abi::__forced_unwind&) {
                // The GNU C++ runtime cancels a thread by unwinding it with this exception; a
                // handler that swallowed it would abort the process.
                throw;
            } catch (...) {
                // The record names the task and the failure; the request and
                // its target (which may hold the key) stay out of it.
                crashlog::ReportCurrentException(log, kHttpTask);
                // Drops whatever the handler had written before it threw. That includes the
                // security headers, and the layer that sets them lies inside this one, so they are
                // set again.
                resp = http::Response{};
                SetSecurityHeaders(resp);
                WriteText(resp, 500, "连接器内部错误");
            }
        };
    };
}

http::Middleware WithSecurityHeaders() {
    return [](http::Handler next) -> http::Handler {
        return [next = std::move(next)](const http::Request& req, http::Response& resp) {
            // Set before the next handler runs, so an answer given at any inner layer already
            // carries them.
            SetSecurityHeaders(resp);
            next(req, resp);
        };
    };
}

http::Middleware Auth(int port, DigestSource digest) {
    return [port, digest = std::move(digest)](http::Handler next) -> http::Handler {
        return [port, digest, next = std::move(next)](const http::Request& req, http::Response& resp) {
            // The checks on peer, Origin, Host and method come before the key, so a good key does
            // not help a request that fails one of them.
            if (!IsLoopbackRemote(req.peerAddress)) return WriteText(resp, 403, "连接器只接受本机回环请求");
            // Browsers name the page's site in Origin on cross-site requests;
            // an AI client on this computer sends none.
            if (auto origin = req.Header("Origin"); origin && !origin->empty()) {
                return WriteText(resp, 403, "连接器不接受浏览器跨站请求");
            }
            // A page may reach us through a name that resolves to 127.0.0.1
            // (DNS rebinding); its Host then names that site.
            if (!HostAllowed(req.Header("Host").value_or(""), port)) {
                return WriteText(resp, 403, "连接器只接受 127.0.0.1 访问");
            }
            if (req.method == "OPTIONS") {
                resp.SetHeader("Allow", "POST");
                return WriteText(resp, 405, "不支持跨域预检");
            }
            const PresentedKey key = RequestToken(req);
            // Fetched once and held for the whole check, so the null test and the comparison see
            // the same digest even if the key is changed meanwhile.
            const std::shared_ptr<const Digest> stored = digest ? digest() : nullptr;
            // The order matters: the digest is dereferenced only after the null test. With no key
            // configured every request ends here with 401.
            if (!key.presented || key.key.empty() || !stored || !TokenMatches(DigestToken(key.key), *stored)) {
                resp.SetHeader("WWW-Authenticate", "Bearer realm=\"tellam-connector\"");
                return WriteText(resp, 401, "连接密钥不正确");
            }
            next(req, resp);
        };
    };
}

http::Handler NewHTTPHandler(std::shared_ptr<logger::Logger> log, int port, DigestSource digest, http::Handler mcp) {
    http::Handler route = [mcp = std::move(mcp)](const http::Request& req, http::Response& resp) {
        // Lies behind Auth, so an unknown path answers 404 only to a caller with the key and 401
        // to one without. The match is exact: "/mcp/extra" is not found.
        if (req.path != kEndpointPath) return WriteText(resp, 404, "404 page not found");
        mcp(req, resp);
    };
    // Wrapped from the inside out: the layer added last, the crash guard, runs first and so covers
    // all the others.
    route = Auth(port, std::move(digest))(std::move(route));
    route = WithSecurityHeaders()(std::move(route));
    return WithRecovery(std::move(log))(std::move(route));
}

// A status not listed keeps the text it came with.
void WordRefusal(int status, std::string_view text, http::Response& out) {
    SetSecurityHeaders(out);
    switch (status) {
        case 408: return WriteText(out, status, "请求发送超时");
        case 413: return WriteText(out, status, "请求内容过大（最多 1 MiB）");
        case 431: return WriteText(out, status, "请求头过大");
        case 503: return WriteText(out, status, "连接过多，请稍后再试");
        default: return WriteText(out, status, text);
    }
}

}  // namespace tellam::infra::connector
