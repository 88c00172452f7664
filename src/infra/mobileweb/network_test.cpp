/*
 * Table tests of the address rules, run on plain strings without touching the computer's real
 * interfaces. Each table pairs an input with the wanted answer, and its loop names the failing
 * row. The rows sit mostly on the edges of the rules: the ends of a range, a missing or oddly
 * written port, equal ranks among interfaces.
 */
#include "infra/mobileweb/network.h"

#include <gtest/gtest.h>

namespace tellam::infra::mobileweb {
namespace {

TEST(ShopNetworkPeerTest, ServesLoopbackPrivateAndLinkLocalOnly) {
    const struct {
        const char* address;
        bool served;
    } cases[] = {
        {"127.0.0.1", true},       {"127.8.9.10", true},      {"::1", true},
        {"10.0.0.1", true},        {"10.255.255.255", true},  {"172.16.0.1", true},
        {"172.31.255.254", true},  {"192.168.1.20", true},    {"169.254.3.4", true},
        {"::ffff:192.168.0.9", true},
        {"172.32.0.1", false},     {"172.15.255.255", false}, {"100.64.0.1", false},
        {"100.127.255.254", false}, {"8.8.8.8", false},        {"192.169.0.1", false},
        {"fe80::1", false},        {"2001:db8::1", false},    {"", false},
        {"localhost", false},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(ShopNetworkPeer(c.address), c.served) << c.address;
}

// "017833" parses to the right number and is still refused, since the port must be spelled exactly
// as the server would print it. A host without a port passes for port 80 alone.
TEST(AllowedHostTest, TakesAnIPv4LiteralOrLocalhostWithTheListeningPort) {
    const struct {
        const char* host;
        int port;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:17833", 17833, true},
        {"192.168.1.20:17833", 17833, true},
        {"localhost:17833", 17833, true},
        {"LocalHost:17833", 17833, true},
        {"10.1.2.3:80", 80, true},
        {"10.1.2.3", 80, true},
        {"10.1.2.3", 17833, false},           // no port, and the port is not 80
        {"till-pc.local:17833", 17833, false},  // a name DNS could point anywhere
        {"127.0.0.1:9000", 17833, false},       // another port
        {"127.0.0.1:017833", 17833, false},
        {"127.0.0.1:", 17833, false},
        {"[::1]:17833", 17833, false},          // IPv6 literal
        {"[::ffff:127.0.0.1]:17833", 17833, false},
        {"", 17833, false},                     // missing
        {"1.2.3:17833", 17833, false},
        {"127.0.0.1 :17833", 17833, false},
    };
    for (const auto& c : cases) EXPECT_EQ(AllowedHost(c.host, c.port), c.allowed) << c.host;
}

TEST(ChooseLanAddressTest, RanksPrivateAddressesOfLiveInterfaces) {
    using L = std::vector<InterfaceAddress>;
    const struct {
        const char* name;
        L list;
        const char* want;
    } cases[] = {
        {"192.168 before 10, whatever the order",
         L{{"eth0", true, false, "10.0.0.5"}, {"wlan0", true, false, "192.168.1.20"}}, "192.168.1.20"},
        {"the same the other way",
         L{{"wlan0", true, false, "192.168.1.20"}, {"eth0", true, false, "10.0.0.5"}}, "192.168.1.20"},
        {"10 before 172.16/12",
         L{{"a", true, false, "172.20.0.3"}, {"b", true, false, "10.9.9.9"}}, "10.9.9.9"},
        {"only 172.16/12", L{{"docker0", true, false, "172.17.0.1"}}, "172.17.0.1"},
        {"interface order among equals",
         L{{"a", true, false, "10.0.0.2"}, {"b", true, false, "10.0.0.1"}}, "10.0.0.2"},
        {"down and loopback interfaces are skipped",
         L{{"lo", true, true, "127.0.0.1"}, {"eth0", false, false, "192.168.0.2"}, {"eth1", true, false, "10.0.0.3"}},
         "10.0.0.3"},
        {"IPv4 in IPv6 form", L{{"eth0", true, false, "::ffff:192.168.5.6"}}, "192.168.5.6"},
        {"no private IPv4 address",
         L{{"eth0", true, false, "8.8.4.4"}, {"eth0", true, false, "fe80::1"}, {"x", true, false, "100.64.0.1"}}, ""},
        {"nothing", L{}, ""},
    };
    // The list is handed in directly, so the result does not depend on the machine running the
    // test.
    for (const auto& c : cases) EXPECT_EQ(ChooseLanAddress(c.list), c.want) << c.name;
}

}  // namespace
}  // namespace tellam::infra::mobileweb
