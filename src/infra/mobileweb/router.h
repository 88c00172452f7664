#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http.h"

namespace tellam::infra::mobileweb {

// One request as a route sees it: the HTTP request and the values of the
// pattern's "{name}" segments, percent-decoded.
struct RouteRequest {
    const platform::http::Request& http;
    std::map<std::string, std::string, std::less<>> params;

    // The value of "{name}", empty when the pattern has none.
    std::string Param(std::string_view name) const;
};

using RouteHandler = std::function<void(const RouteRequest&, platform::http::Response&)>;

// The API's routes: a method and a path pattern whose segments are either
// literal or "{name}" (one whole, non-empty segment). A path no route
// matches answers the plain-text 404 "404 page not found"; a path known
// under other methods answers 405 with an Allow header; a GET route also
// answers HEAD. Routes may be added while requests are served.
//
// A held router answers every request 503 "SERVICE_STARTING" until it is
// opened: its routes' services may need a database that the program's
// start has not yet brought to the current schema.
class Router {
public:
    void Handle(std::string method, std::string_view pattern, RouteHandler handler);
    void Serve(const platform::http::Request& req, platform::http::Response& resp) const;
    void Hold() { open_.store(false); }
    void Open() { open_.store(true); }

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        RouteHandler handler;
    };

    std::atomic<bool> open_{true};
    mutable std::shared_mutex mu_;
    std::vector<Route> routes_;
};

// The plain-text 404 of a path nothing serves.
void WriteNotFound(platform::http::Response& resp);

}  // namespace tellam::infra::mobileweb
