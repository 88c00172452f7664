#pragma once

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
class Router {
public:
    void Handle(std::string method, std::string_view pattern, RouteHandler handler);
    void Serve(const platform::http::Request& req, platform::http::Response& resp) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        RouteHandler handler;
    };

    mutable std::shared_mutex mu_;
    std::vector<Route> routes_;
};

// The plain-text 404 of a path nothing serves.
void WriteNotFound(platform::http::Response& resp);

}  // namespace tellam::infra::mobileweb
