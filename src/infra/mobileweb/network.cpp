/*
 * Turns textual addresses into host-order 32-bit numbers and judges them by prefix. ParseIPv4 is
 * the common entry: the choice of a LAN address and the check of a peer both go through it and
 * then through InRange, so an IPv4 address in IPv6 form is judged like its plain form. The Host
 * check works apart from these, on the header's text and the listening port. Nothing is kept
 * between calls.
 */
#include "infra/mobileweb/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>

#include "base/text.h"

namespace tellam::infra::mobileweb {

namespace {

bool InRange(unsigned ip, unsigned net, int bits) {
    const unsigned mask = bits == 0 ? 0 : ~0u << (32 - bits);
    return (ip & mask) == (net & mask);
}

constexpr unsigned Net(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

bool Private(unsigned ip) {
    return InRange(ip, Net(10, 0, 0, 0), 8) || InRange(ip, Net(172, 16, 0, 0), 12) ||
           InRange(ip, Net(192, 168, 0, 0), 16);
}

std::string Dotted(unsigned ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
           "." + std::to_string(ip & 0xFF);
}

}  // namespace

std::vector<InterfaceAddress> ListInterfaceAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // getifaddrs may list an interface without an address; reading its family would
        // dereference null.
        if (it->ifa_addr == nullptr) continue;
        char buf[INET6_ADDRSTRLEN] = {};
        if (it->ifa_addr->sa_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, buf, sizeof buf);
        } else if (it->ifa_addr->sa_family == AF_INET6) {
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr, buf, sizeof buf);
        } else {
            continue;
        }
        out.push_back({it->ifa_name ? it->ifa_name : "", (it->ifa_flags & IFF_UP) != 0,
                       (it->ifa_flags & IFF_LOOPBACK) != 0, buf});
    }
    ::freeifaddrs(list);
    return out;
}

std::optional<unsigned> ParseIPv4(std::string_view address) {
    std::string text(address);
    in_addr v4{};
    // ntohl puts the first octet in the top byte, the layout Net builds and Dotted takes apart.
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return ntohl(v4.s_addr);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6)) {
        const auto* b = v6.s6_addr;
        return Net(b[12], b[13], b[14], b[15]);
    }
    return std::nullopt;
}

std::string ChooseLanAddress(const std::vector<InterfaceAddress>& addresses) {
    std::vector<std::string> found;
    for (const auto& a : addresses) {
        if (!a.up || a.loopback) continue;
        auto ip = ParseIPv4(a.address);
        if (ip && Private(*ip)) found.push_back(Dotted(*ip));
    }
    auto rank = [](const std::string& s) { return s.starts_with("192.168.") ? 0 : s.starts_with("10.") ? 1 : 2; };
    // Stable, so addresses of equal rank keep the order of the interfaces.
    std::stable_sort(found.begin(), found.end(), [&](const auto& x, const auto& y) { return rank(x) < rank(y); });
    return found.empty() ? std::string() : found.front();
}

bool ShopNetworkPeer(std::string_view address) {
    // Compared as text because ParseIPv4 yields nothing for an IPv6 address that is not
    // IPv4-mapped.
    if (address == "::1") return true;
    auto ip = ParseIPv4(address);
    if (!ip) return false;
    return InRange(*ip, Net(127, 0, 0, 0), 8) || Private(*ip) || InRange(*ip, Net(169, 254, 0, 0), 16);
}

bool AllowedHost(std::string_view host, int port) {
    std::string_view name = host, given;
    if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        given = host.substr(colon + 1);
        int p = 0;
        auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), p);
        if (given.empty() || ec != std::errc() || end != given.data() + given.size() || p != port) return false;
        // One form only: "17833", never "017833".
        if (given != std::to_string(port)) return false;
    } else if (port != 80) {
        return false;
    }
    if (base::AsciiLower(name) == "localhost") return true;
    in_addr v4{};
    // inet_pton wants four decimal parts, so "1.2.3", a DNS name and a bracketed IPv6 literal all
    // fail here.
    return ::inet_pton(AF_INET, std::string(name).c_str(), &v4) == 1;
}

}  // namespace tellam::infra::mobileweb
