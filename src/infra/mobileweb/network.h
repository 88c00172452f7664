#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which addresses are the shop's own network: the one the desktop shows
// phones, the peers served, and the Host names accepted.
namespace tellam::infra::mobileweb {

// One address of one network interface, in the system's order.
struct InterfaceAddress {
    std::string name;     // "eth0"
    bool up = false;
    bool loopback = false;
    std::string address;  // numeric: "192.168.1.20", "fe80::1", "::ffff:10.0.0.2"
};

// The computer's interface addresses (getifaddrs), IPv4 and IPv6.
std::vector<InterfaceAddress> ListInterfaceAddresses();

// The address phones should open: among the interfaces that are up and not
// loopback, the private IPv4 addresses (10/8, 172.16/12, 192.168/16; an
// IPv4 address in IPv6 form counts as itself) in interface and address
// order, those beginning "192.168." first, then "10.", then the rest. Empty
// when there is none.
std::string ChooseLanAddress(const std::vector<InterfaceAddress>& addresses);

// The IPv4 address of a numeric text ("10.0.0.2", or "::ffff:10.0.0.2"),
// as four bytes in order; nullopt for anything else.
std::optional<unsigned> ParseIPv4(std::string_view address);

// Whether a peer is on the shop's own network and may be served: loopback
// (127/8, ::1), the private IPv4 ranges and link-local 169.254/16. Carrier
// NAT (100.64/10) and any public address are not the shop's network.
bool ShopNetworkPeer(std::string_view address);

// Whether a Host header names this server as a phone reaches it: an IPv4
// literal or "localhost", with the listening port (or without one when that
// port is 80). A name that DNS could point anywhere is how a page of another
// site gets its requests past the browser's same-origin rule.
bool AllowedHost(std::string_view host, int port);

}  // namespace tellam::infra::mobileweb
