#include "platform/http/http.h"

#include <algorithm>
#include <cctype>

namespace tellam::platform::http {

bool HeaderLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> Request::Header(std::string_view name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

void Response::SetHeader(std::string_view name, std::string value) {
    auto [b, e] = headers.equal_range(name);
    headers.erase(b, e);
    headers.emplace(std::string(name), std::move(value));
}

std::optional<std::string> Response::Header(std::string_view name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

}  // namespace tellam::platform::http
