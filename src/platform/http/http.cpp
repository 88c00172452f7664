/*
 * Looks up and sets the text parts of HTTP messages: headers, cookies, query values and the peer's
 * printed address. Header lookups go through a multimap ordered by HeaderLess, so a name spelled
 * in another case finds the same entries. The optional results keep a missing name apart from an
 * empty value.
 */
#include "platform/http/http.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"

namespace tellam::platform::http {

bool HeaderLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // std::tolower is undefined for a negative char other than EOF, which a byte above 0x7F
        // can be, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> Request::Header(std::string_view name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

std::string Request::RemoteAddress() const {
    if (peerAddress.empty()) return {};
    const std::string port = std::to_string(peerPort);
    if (peerAddress.find(':') != std::string::npos) return "[" + peerAddress + "]:" + port;
    return peerAddress + ":" + port;
}

std::optional<std::string> Request::Cookie(std::string_view name) const {
    auto [b, e] = headers.equal_range("Cookie");
    for (auto it = b; it != e; ++it) {
        std::string_view rest = it->second;
        while (!rest.empty()) {
            const std::size_t semi = std::min(rest.find(';'), rest.size());
            std::string_view pair = rest.substr(0, semi);
            rest = semi < rest.size() ? rest.substr(semi + 1) : std::string_view();
            while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
            // The first "=" splits the pair, so in "a=1; b=2=3" the name b yields "2=3". A piece
            // without "=" is passed over.
            const std::size_t eq = pair.find('=');
            if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
        }
    }
    return std::nullopt;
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

std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
    for (std::size_t pos = 0; pos <= query.size();) {
        const std::size_t amp = std::min(query.find('&', pos), query.size());
        std::string_view pair = query.substr(pos, amp - pos);
        pos = amp + 1;
        const std::size_t eq = pair.find('=');
        // Decoding comes after the split, so an escaped "&" or "=" stays part of its name or
        // value: "a=x+y%26z" gives "x y&z" for a. A name that does not decode is skipped and the
        // search goes on.
        auto key = base::PercentDecode(pair.substr(0, eq), /*plus_is_space=*/true);
        if (!key || *key != name) continue;
        if (eq == std::string_view::npos) return std::string();
        return base::PercentDecode(pair.substr(eq + 1), /*plus_is_space=*/true);
    }
    return std::nullopt;
}

}  // namespace tellam::platform::http
