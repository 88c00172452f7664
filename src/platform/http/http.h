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

    std::optional<std::string> Header(std::string_view name) const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;

    // Replaces every header of that name.
    void SetHeader(std::string_view name, std::string value);
    std::optional<std::string> Header(std::string_view name) const;
};

using Handler = std::function<void(const Request&, Response&)>;
// Takes the next handler and returns the handler to use in front of it.
using Middleware = std::function<Handler(Handler next)>;

}  // namespace tellam::platform::http
