/*
 * Matches requests against a list of registered patterns and runs the handler found. Patterns are
 * split once, on registration; a request path is split the same way and compared segment by
 * segment. The route list is guarded by a shared lock, so requests can search it side by side
 * while a registration waits its turn. The held state is checked ahead of that, apart from the
 * lock.
 */
#include "infra/mobileweb/router.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/text.h"
#include "infra/mobileweb/envelope.h"

namespace tellam::infra::mobileweb {

namespace http = platform::http;

namespace {

// Empty segments are kept: "/a/b/" gives "a", "b" and "", so a trailing slash makes a different
// path. Both "" and "/" give one empty segment.
std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    if (!path.empty() && path.front() == '/') pos = 1;
    while (pos <= path.size()) {
        const std::size_t slash = std::min(path.find('/', pos), path.size());
        out.emplace_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return out;
}

bool IsParam(std::string_view segment) {
    // The size test makes "{}" a literal, as it has no name to store a value under.
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// The pattern's parameters when `path` (already split) matches it.
std::optional<std::map<std::string, std::string, std::less<>>> Match(const std::vector<std::string>& pattern,
                                                                     const std::vector<std::string>& path) {
    if (pattern.size() != path.size()) return std::nullopt;
    std::map<std::string, std::string, std::less<>> params;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (IsParam(pattern[i])) {
            // The path was split before decoding, so a "%2F" stays inside the value and does not
            // add a segment.
            auto value = base::PercentDecode(path[i]);
            if (!value || value->empty()) return std::nullopt;
            params.emplace(pattern[i].substr(1, pattern[i].size() - 2), std::move(*value));
        } else {
            auto literal = base::PercentDecode(path[i]);
            if (!literal || *literal != pattern[i]) return std::nullopt;
        }
    }
    return params;
}

}  // namespace

std::string RouteRequest::Param(std::string_view name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void WriteNotFound(http::Response& resp) {
    resp.status = 404;
    resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
    resp.SetHeader("X-Content-Type-Options", "nosniff");
    resp.body = "404 page not found\n";
}

void Router::Handle(std::string method, std::string_view pattern, RouteHandler handler) {
    std::unique_lock lock(mu_);
    routes_.push_back(Route{std::move(method), Segments(pattern), std::move(handler)});
}

void Router::Serve(const http::Request& req, http::Response& resp) const {
    // Answered before any matching, so an unknown path also gets the 503 while the router is held.
    if (!open_.load()) return WriteError(resp, NewError(503, "SERVICE_STARTING", "系统正在启动，请稍后再试"));
    const auto path = Segments(req.path);
    RouteHandler chosen;
    std::map<std::string, std::string, std::less<>> params;
    std::vector<std::string> allowed;
    {
        std::shared_lock lock(mu_);
        for (const Route& r : routes_) {
            auto matched = Match(r.segments, path);
            if (!matched) continue;
            const bool fits = r.method == req.method || (r.method == "GET" && req.method == "HEAD");
            if (fits && !chosen) {
                // The handler is copied out, because once the lock is gone a registration may move
                // the stored routes. The first matching route registered wins.
                chosen = r.handler;
                params = std::move(*matched);
            }
            // Methods are gathered from each route whose pattern matches, for the 405 answer: with
            // GET and POST registered, a DELETE is told "GET, HEAD, POST".
            for (const std::string& m : {r.method, std::string(r.method == "GET" ? "HEAD" : "")}) {
                if (!m.empty() && std::find(allowed.begin(), allowed.end(), m) == allowed.end()) allowed.push_back(m);
            }
        }
    }
    // Called outside the lock: a route may take its time.
    if (chosen) return chosen(RouteRequest{req, std::move(params)}, resp);
    if (allowed.empty()) return WriteNotFound(resp);
    std::string allow;
    for (const auto& m : allowed) {
        if (!allow.empty()) allow += ", ";
        allow += m;
    }
    resp.status = 405;
    resp.SetHeader("Allow", allow);
    resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
    resp.body = "Method Not Allowed\n";
}

}  // namespace tellam::infra::mobileweb
