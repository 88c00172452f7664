// Phone access through the running program: the phone web server switched
// on by its settings, driven as a phone's browser and as a hostile page
// would drive it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <array>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/secure_token.h"
#include "platform/fs/unique_fd.h"
#include "platform/shell/testdata/test_support.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"
#include "testing/raw_http.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using json = nlohmann::json;
using testing::Answer;
using testing::BridgedProgram;
using testing::RawClient;

// Binds to port 0, which makes the kernel pick an unused port, and asks for the number with
// getsockname. The socket closes on return, which leaves the port for the program to bind.
int FreePort() {
    platform::fs::UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(s.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Runs the program with its phone server on a port of the test's own. The tests act on two sides:
// p_ calls the bridge as the desktop, logged in as admin, while Send speaks plain HTTP to port_ as
// a phone would, mostly as the cashier "counter2".
class ProgramPhone : public ::testing::Test {
protected:
    void SetUp() override {
        // The given LAN address appears in the URLs the program hands out; the tests themselves
        // connect over loopback.
        ASSERT_TRUE(p_.Start({"--test-lan-address=192.168.50.7"}));
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        p_.Ok("Admin", "Create", json::array({{{"username", "counter2"}, {"password", "secret12"}, {"role", "cashier"}}}));
        // The cashier's id is looked up by name in the account list, as the tickets, status
        // changes and permissions below are addressed by id.
        const json accounts = p_.Ok("Admin", "List", json::array({json::object()}));
        for (const auto& a : accounts["list"]) {
            if (a["username"] == "counter2") counter2_ = a["id"];
        }
        // 0 means the account was not listed. A fatal failure in SetUp keeps the test body from
        // running with a useless id.
        ASSERT_NE(counter2_, 0u);
    }

    // The Host header a well-behaved phone sends here. The port is part of it.
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::optional<Answer> Send(const std::string& request, const char* from = "127.0.0.1") {
        RawClient c(port_, from);
        if (!c.Send(request)) return std::nullopt;
        return c.Read();
    }
    // `extra` holds whole header lines, each with its own "\r\n"; the blank line that ends the
    // headers is added here. Content-Length counts the bytes of the UTF-8 text, not its
    // characters.
    static std::string Post(const std::string& path, const std::string& host, const json& body,
                            const std::string& extra = "") {
        const std::string b = body.dump();
        return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(b.size()) + "\r\n" + extra + "\r\n" + b;
    }
    std::string Me(const std::string& cookie) const {
        return "GET /api/mobile/me HTTP/1.1\r\nHost: " + Host() + "\r\nCookie: tl_mobile_sid=" + cookie + "\r\n\r\n";
    }
    // Gives "" both for a missing answer and for one without an errorCode. A body that is not JSON
    // throws, which fails the test.
    static std::string Code(const std::optional<Answer>& a) { return a ? json::parse(a->body).value("errorCode", "") : ""; }
    // Takes the text between the first '=' and the first ';'. In "tl_mobile_sid=abc; Path=/" these
    // are at 13 and 17, so it is the 17 - 13 - 1 = 3 characters from 14 on: "abc". Without a ';'
    // the value runs to the end.
    static std::string CookieOf(const Answer& a) {
        const std::string c = a.Header("Set-Cookie");
        return c.substr(c.find('=') + 1, c.find(';') - c.find('=') - 1);
    }

    // The order of these members matters: they are initialized from top to bottom, so the port is
    // known before it goes into the environment, and the environment is set before SetUp starts
    // the program. It stays set until after p_ is destroyed, so a restart inside a test comes up
    // on the same port.
    const int port_ = FreePort();
    testing::ScopedEnv enabled_{"TELLAM_MOBILE_ENABLED", "true"};
    testing::ScopedEnv port_env_{"TELLAM_MOBILE_PORT", std::to_string(port_)};
    BridgedProgram p_;
    uint64_t counter2_ = 0;
};

// Each refused request is wrong in one respect only, so that its status and code can be put down
// to that one check.
TEST_F(ProgramPhone, RefusesForeignHostsOriginsAndOversizedBodies) {
    auto settings = p_.Ok("MobileAccess", "GetMobileSettings");
    EXPECT_EQ(settings["running"], true) << settings.dump();
    EXPECT_EQ(settings["url"], "http://192.168.50.7:" + std::to_string(port_));

    // The port is right and only the name is foreign. The same request with Host() further down
    // gets as far as the login check and its 401.
    auto named = Send("GET /api/mobile/me HTTP/1.1\r\nHost: till-pc.local:" + std::to_string(port_) + "\r\n\r\n");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->status, 403);
    EXPECT_EQ(Code(named), "FORBIDDEN");

    // The username and password are correct, so without the Origin check this would log in.
    auto foreign = Send(Post("/api/mobile/auth/login", Host(), {{"username", "counter2"}, {"password", "secret12"}},
                             "Origin: http://10.1.2.3:9000\r\n"));
    EXPECT_EQ(foreign->status, 403);
    EXPECT_EQ(Code(foreign), "FORBIDDEN");

    auto served = Send("GET /api/mobile/me HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
    EXPECT_EQ(served->status, 401);
    EXPECT_EQ(Code(served), "NOT_LOGGED_IN");
    // A path of the page's own, not of the API: it is answered with the app's HTML, and without a
    // login.
    auto page = Send("GET /members/12 HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<div id=\"app\">"), std::string::npos) << "the phone bundle is built in";

    // The body "{}" is valid JSON of the stated length, which leaves the content type as the thing
    // refused.
    auto text = Send("POST /api/mobile/auth/login HTTP/1.1\r\nHost: " + Host() +
                     "\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(text->status, 400);
    EXPECT_EQ(Code(text), "BAD_REQUEST");

    // A chunked request states no length up front, so the server has to count the bytes as they
    // arrive.
    RawClient big(port_);
    ASSERT_TRUE(big.Send("POST /api/mobile/auth/login HTTP/1.1\r\nHost: " + Host() +
                         "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // 0x10000 is 65536 bytes, so 32 chunks make the 2 MiB. They are spaces, which JSON allows
    // before a value, and the closing chunk is never sent: neither a syntax error nor the end of
    // the body can bring the answer.
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    std::optional<Answer> refused;
    for (int i = 0; i < 32 && !refused; ++i) {  // 2 MiB
        // Stops as soon as an answer is waiting. Sending on to a peer that has closed may reset
        // the connection and lose the answer before it is read.
        if (big.Readable(std::chrono::milliseconds(0))) break;
        if (!big.Send(chunk)) break;
    }
    refused = big.Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_EQ(Code(refused), "PAYLOAD_TOO_LARGE");
}

// The attempts overlap on purpose: a limiter that counted a failure only after checking the
// password could let more than five of them through.
TEST_F(ProgramPhone, TwelveWrongPasswordsAtOnceLetFiveThroughAndASessionOutlivesARestart) {
    // One slot per thread, so the threads share no counter. The main thread reads the slots only
    // after joining them all.
    std::array<std::atomic<int>, 12> statuses{};
    std::vector<std::thread> phones;
    for (int i = 0; i < 12; ++i) {
        phones.emplace_back([&, i] {
            auto a = Send(Post("/api/mobile/auth/login", Host(), {{"username", "counter2"}, {"password", "wrong123"}}));
            // 0 stands for no answer. It counts as neither checked nor limited, so a dropped
            // connection fails the sum of 12 below.
            statuses[i] = a ? a->status : 0;
        });
    }
    for (auto& t : phones) t.join();
    int checked = 0, limited = 0;
    for (auto& s : statuses) {
        checked += s == 401;
        limited += s == 429;
    }
    // 401 means the password was looked at, 429 that the attempt was turned away before that. Five
    // of the first leave seven of the second.
    EXPECT_LE(checked, 5);
    EXPECT_EQ(checked + limited, 12);

    // Another phone logs in, and is still logged in after a restart.
    auto in = Send(Post("/api/mobile/auth/login", Host(), {{"username", "counter2"}, {"password", "secret12"}}), "127.0.0.2");
    ASSERT_TRUE(in);
    ASSERT_EQ(in->status, 200) << in->body;
    const std::string cookie = CookieOf(*in);
    ASSERT_EQ(cookie.size(), 43u);
    EXPECT_EQ(p_.Terminate(), 0);
    ASSERT_TRUE(p_.Start({"--test-lan-address=192.168.50.7"}));
    // Only the cookie is sent, with no new login, so the session must have come from what the
    // first run saved.
    auto me = Send(Me(cookie));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 200) << me->body;
    EXPECT_EQ(json::parse(me->body)["data"]["username"], "counter2");

    // The file holds the SHA-256 of the cookie in place of the cookie, so reading the file does
    // not give a cookie to log in with.
    const std::string file = p_.Process().DataFile("mobile-sessions.json");
    EXPECT_EQ(file.find(cookie), std::string::npos) << "the cookie is in the file";
    EXPECT_NE(file.find(platform::crypto::Sha256Hex(cookie)), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((p_.Process().DataDir() / "mobile-sessions.json").c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProgramPhone, ATicketFromTheDesktopLogsOnePhoneInOnce) {
    auto t = p_.Ok("Admin", "IssueMobileLoginTicket", json::array({counter2_}));
    // The ticket stands after the '#', a part of the URL that browsers do not send to the server.
    // The page has to post it, as the test does below.
    const std::string url = t["url"];
    const std::string prefix = "http://192.168.50.7:" + std::to_string(port_) + "/#/t?ticket=";
    // Must hold before the ticket is cut off by the prefix's length.
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    const std::string ticket = url.substr(prefix.size());
    EXPECT_EQ(ticket.size(), 43u);

    auto first = Send(Post("/api/mobile/auth/ticket", Host(), {{"ticket", ticket}}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << first->body;
    // The ticket gave a working session without a password. The same cookie is used again after
    // the account is switched off.
    EXPECT_EQ(Send(Me(CookieOf(*first)))->status, 200);
    // A ticket is spent by its first use, so a second phone with the same link gets nothing.
    auto second = Send(Post("/api/mobile/auth/ticket", Host(), {{"ticket", ticket}}));
    EXPECT_EQ(second->status, 401);
    EXPECT_EQ(Code(second), "TICKET_INVALID");

    // Switched off at the desktop, the phone is logged out at its next request.
    p_.Ok("Admin", "UpdateStatus", json::array({{{"adminId", counter2_}, {"status", "inactive"}}}));
    auto off = Send(Me(CookieOf(*first)));
    EXPECT_EQ(off->status, 401);
    EXPECT_EQ(json::parse(off->body)["errorMessage"], "账号已停用，请联系店长");
}

// The same request is sent before and after the permission changes, with the same cookie: the
// right is looked up for each request, not fixed at login.
TEST_F(ProgramPhone, TheContactRightGrantedAtTheDesktopUnmasksTheNextRequest) {
    const json level = p_.Ok("MemberLevel", "List")[0];
    const json member = p_.Ok("Member", "Create",
                              json::array({{{"nickname", "老王"}, {"phone", "13912345678"}, {"levelId", level["id"]}}}));
    auto in = Send(Post("/api/mobile/auth/login", Host(), {{"username", "counter2"}, {"password", "secret12"}}));
    ASSERT_TRUE(in);
    ASSERT_EQ(in->status, 200) << in->body;
    // The id is a JSON number, so to_string gives its bare digits, fit for the path.
    const std::string detail = "GET /api/mobile/members/" + to_string(member["id"]) + " HTTP/1.1\r\nHost: " + Host() +
                               "\r\nCookie: tl_mobile_sid=" + CookieOf(*in) + "\r\n\r\n";
    auto masked = Send(detail);
    ASSERT_TRUE(masked);
    ASSERT_EQ(masked->status, 200) << masked->body;
    EXPECT_EQ(json::parse(masked->body)["data"]["phone"], "139****5678");
    // The flag tells the page that the phone is masked, so it need not guess from the asterisks.
    EXPECT_EQ(json::parse(masked->body)["data"]["contactMasked"], true);

    p_.Ok("Admin", "UpdateContactPermission",
          json::array({{{"adminId", counter2_}, {"canViewMemberContact", true}}}));
    auto full = Send(detail);
    ASSERT_TRUE(full);
    EXPECT_EQ(json::parse(full->body)["data"]["phone"], "13912345678");
    EXPECT_EQ(json::parse(full->body)["data"]["contactMasked"], false);
}

// Silence cannot be waited for, so the phone's actions are set between two equal desktop sales and
// the order of the spoken lines is checked.
TEST_F(ProgramPhone, APhonesRechargeAndCheckoutAreNotAnnounced) {
    // Both kinds of announcement are switched on; otherwise the phone's recharge and checkout
    // would be silent for the wrong reason.
    p_.Ok("Speech", "SaveSpeechSettings", json::array({{{"enabled", true}, {"onRecharge", true}, {"onCheckout", true}}}));
    const json level = p_.Ok("MemberLevel", "List")[0];
    const json member = p_.Ok("Member", "Create", json::array({{{"phone", "13900002222"}, {"levelId", level["id"]}}}));
    p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 4000}}}));
    const json item = p_.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];
    // Reads the whole file anew at each call, one text per line, so it can be polled while the
    // program is still adding to it.
    const auto spoken = [&] {
        std::vector<std::string> lines;
        std::istringstream text(p_.Process().DataFile("spoken.txt"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    };
    // Always the same sale, so that its two announcements are the same text and can be compared.
    const auto deskSale = [&] {
        p_.Ok("Bill", "Checkout",
              json::array({{{"memberId", 0}, {"totalAmount", 100}, {"cashPay", 100}, {"payChannel", "cash"}}}));
    };
    deskSale();
    // Shows that announcements work at all before their absence is tested. The wait is needed
    // because a text may be spoken after the call has returned.
    ASSERT_TRUE(platform::shell::testing::WaitFor([&] { return spoken().size() >= 1; }));

    auto in = Send(Post("/api/mobile/auth/login", Host(), {{"username", "counter2"}, {"password", "secret12"}}));
    ASSERT_TRUE(in);
    const std::string cookie = "Cookie: tl_mobile_sid=" + CookieOf(*in) + "\r\n";
    auto recharged = Send(Post("/api/mobile/members/" + to_string(member["id"]) + "/recharge", Host(),
                               {{"rechargeAmt", 10000}}, cookie));
    ASSERT_TRUE(recharged);
    EXPECT_EQ(recharged->status, 200) << recharged->body;
    auto sold = Send(Post("/api/mobile/bills/checkout", Host(),
                          {{"memberId", member["id"]}, {"items", json::array({{{"itemId", item}}})}}, cookie));
    ASSERT_TRUE(sold);
    EXPECT_EQ(sold->status, 200) << sold->body;

    // Texts play one after another: the desktop's second sale is the next
    // thing spoken, with nothing of the phone's before it.
    deskSale();
    ASSERT_TRUE(platform::shell::testing::WaitFor([&] { return spoken().size() >= 2; }));
    const auto lines = spoken();
    EXPECT_EQ(lines.size(), 2u);
    // The count alone would miss an announcement from the phone, as the wait ends at any second
    // line. Such a text would stand here in place of the desktop's and differ from the first line.
    EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace
}  // namespace tellam::app
