// The phone's sessions, login tickets and login limiter, and the login
// routes and guard over them, on a fake clock and a fake account service.
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/time_text.h"
#include "controller/mobile/login_limiter.h"
#include "controller/mobile/mobile_api.h"
#include "controller/mobile/session_store.h"
#include "controller/mobile/ticket_store.h"
#include "platform/crypto/secure_token.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::controller {
namespace {

namespace http = platform::http;
namespace mw = infra::mobileweb;
using namespace std::chrono_literals;

// A fixed start with its offset written out, so no test depends on the real time or the machine's
// time zone.
const base::Clock::TimePoint kStart = *base::ParseTimeText("2026-03-02T10:00:00+08:00");

// The Result is dereferenced unchecked, so the file has to exist by the time this is called.
std::string ReadAll(const std::filesystem::path& p) { return *platform::fs::ReadFile(p); }

// Runs the store on a real file in a temporary directory, with a clock the test moves and a log it
// can read back.
class SessionStoreTest : public ::testing::Test {
protected:
    // The fixture does not create the "tellam" folder. The first write of a store has to, or a
    // test that writes the file itself.
    std::filesystem::path File() const { return dir.path() / "tellam" / "mobile-sessions.json"; }
    // Builds a store and loads the file, as a program start does. Calling it again in one test
    // plays a restart, since the two stores share nothing but the file.
    std::unique_ptr<SessionStore> Open() {
        auto s = std::make_unique<SessionStore>(log, clock, File());
        s->Restore();
        return s;
    }

    testing::TempDir dir;
    // The stores follow this object when a test moves it, so it must outlive them.
    base::FakeClock clock{kStart};
    // Declared before `log`, whose initializer uses it; members are initialized in the order of
    // declaration.
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    PhoneAccount counter2{7, "counter2", "二号收银", model::Role(model::Role::kCashier)};
};

TEST_F(SessionStoreTest, KeepsOnlyTheDigestOfTheCookieInAPrivateFileAndSurvivesARestart) {
    auto store = Open();
    auto s = store->Create(counter2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ID.size(), 43u);
    // Letters, digits, "-" and "_" need no quoting in a cookie, and there is no "=" padding.
    EXPECT_EQ(s->ID.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    EXPECT_EQ(s->ExpiresAt, kStart + kPhoneSessionLife);

    const std::string text = ReadAll(File());
    EXPECT_EQ(text.find(s->ID), std::string::npos) << "the bearer secret is in the file";
    auto j = nlohmann::json::parse(text);
    ASSERT_EQ(j.size(), 1u);
    // The file can confirm a cookie that is presented but cannot give one back.
    EXPECT_EQ(j[0]["idSha256"], platform::crypto::Sha256Hex(s->ID));
    EXPECT_EQ(j[0]["adminId"], 7);
    EXPECT_EQ(j[0]["username"], "counter2");
    EXPECT_NE(text.find("\n  {"), std::string::npos) << "indented by two spaces";
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The clock moves so that a renewal can be told from the expiry read back: renewed, the
    // session ends a day later than the file said.
    clock.Advance(24h);
    auto again = Open();
    auto found = again->Get(s->ID);
    ASSERT_TRUE(found) << "lost at the restart";
    EXPECT_EQ(found->AdminID, 7u);
    EXPECT_EQ(found->ExpiresAt, clock.Now() + kPhoneSessionLife) << "renewed on use";
    // A value copied out of the file logs nobody in, since the lookup wants the cookie itself.
    EXPECT_FALSE(again->Get(platform::crypto::Sha256Hex(s->ID))) << "the digest itself is no key";
    EXPECT_FALSE(again->Get(""));
    EXPECT_FALSE(again->Get("unknown"));
}

// Two sessions start together. One is read every day and moves its end along; the other is never
// touched.
TEST_F(SessionStoreTest, ASessionUsedDailyLivesOnAndOneLeftFor30DaysEnds) {
    auto store = Open();
    auto used = *store->Create(counter2);
    auto left = *store->Create({8, "other", "", model::Role(model::Role::kCashier)});
    // 40 days are more than one life. The used session ends on day 70 by now, while the other
    // ended on day 30.
    for (int day = 0; day < 40; ++day) {
        clock.Advance(24h);
        ASSERT_TRUE(store->Get(used.ID)) << "day " << day;
    }
    EXPECT_FALSE(store->Get(left.ID));
    // Found expired, it is gone for good.
    clock.Set(kStart);
    // Back at the start the session would have 30 days left again, so only its removal can explain
    // that it is not found.
    EXPECT_FALSE(store->Get(left.ID));
}

TEST_F(SessionStoreTest, RenewalsAreWrittenAtMostEvery300Seconds) {
    auto store = Open();
    auto s = *store->Create(counter2);
    // Reads the file anew on each call, so it shows what was written and not what the store holds
    // in memory.
    const auto written = [&] { return nlohmann::json::parse(ReadAll(File()))[0]["expiresAt"].get<std::string>(); };
    const std::string first = written();
    clock.Advance(100s);
    ASSERT_TRUE(store->Get(s.ID));
    // 100 + 199 = 299 seconds since the last write: the session is renewed in memory, the file is
    // left alone.
    clock.Advance(199s);
    ASSERT_TRUE(store->Get(s.ID));
    EXPECT_EQ(written(), first) << "written again within 300 seconds";
    // The 300th second is enough. The file may thus lag behind memory by just under 300 seconds,
    // which is all a sudden stop can take off a session of 30 days.
    clock.Advance(1s);
    ASSERT_TRUE(store->Get(s.ID));
    EXPECT_EQ(written(), base::FormatTimeText(clock.Now() + kPhoneSessionLife));

    // The last write was in this same second, so a deletion does not wait for the 300 seconds as a
    // renewal does.
    store->Delete(s.ID);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(File())), nlohmann::json::array());
}

TEST_F(SessionStoreTest, ADamagedFileStartsEmptyAndTheNextWriteReplacesIt) {
    // No store has written yet, so the folder has to be made by hand.
    ASSERT_TRUE(platform::fs::EnsureDir(File().parent_path()));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(File(), "{not json", platform::fs::FileMode::Private));
    auto store = Open();
    int warned = 0;
    // Counted rather than only looked for, because a second warning would be wrong too.
    for (auto& r : sink->Records()) warned += r["msg"] == "手机端会话文件损坏，已忽略";
    EXPECT_EQ(warned, 1);
    auto s = *store->Create(counter2);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(File())).size(), 1u);

    // Entries the store would not have written are skipped one by one.
    nlohmann::json mixed = nlohmann::json::parse(ReadAll(File()));
    // Each of the three entries is wrong in one way only: a digest that is not 64 characters, an
    // account ID of 0, an end one second in the past. Each rule is therefore tested by itself.
    mixed.push_back({{"idSha256", "short"}, {"adminId", 3}, {"expiresAt", base::FormatTimeText(kStart + 1h)}});
    mixed.push_back({{"idSha256", std::string(64, 'a')}, {"adminId", 0}, {"expiresAt", base::FormatTimeText(kStart + 1h)}});
    mixed.push_back({{"idSha256", std::string(64, 'b')}, {"adminId", 4}, {"expiresAt", base::FormatTimeText(kStart - 1s)}});
    ASSERT_TRUE(platform::fs::WriteFileAtomic(File(), mixed.dump(), platform::fs::FileMode::Private));
    auto reopened = Open();
    // The good entry beside them must load; one bad entry does not cost the whole file.
    EXPECT_TRUE(reopened->Get(s.ID));
    // Four entries went in and one comes out, so the three were not carried along into the new
    // file.
    reopened->Persist();
    EXPECT_EQ(nlohmann::json::parse(ReadAll(File())).size(), 1u);
}

TEST_F(SessionStoreTest, AMissingFileLogsNothingAndAFailedWriteKeepsTheSessions) {
    auto store = Open();
    // No file is the normal state of a first start and deserves no warning, unlike a damaged one.
    EXPECT_TRUE(sink->Records().empty());
    platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::Rename);
    auto s = store->Create(counter2);
    // Switched off before the ASSERT, which leaves the test on failure and would otherwise leave
    // the fault on for the tests after it.
    platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::None);
    ASSERT_TRUE(s) << "a file failure stopped the login";
    // The session lives in memory, so the phone stays logged in although nothing reached the disk.
    EXPECT_TRUE(store->Get(s->ID));
    bool warned = false;
    for (auto& r : sink->Records()) warned |= r["msg"] == "写入手机端会话文件失败";
    EXPECT_TRUE(warned);
}

TEST_F(SessionStoreTest, ClearDropsEverySessionAndRewritesTheFileEmpty) {
    auto store = Open();
    auto s = *store->Create(counter2);
    ASSERT_TRUE(store->Clear());
    EXPECT_FALSE(store->Get(s.ID));
    EXPECT_EQ(nlohmann::json::parse(ReadAll(File())), nlohmann::json::array());
    // A fresh store over the same file shows that the session is gone from the disk as well as
    // from memory.
    EXPECT_FALSE(Open()->Get(s.ID));
}

TEST(TicketStoreTest, ATicketWorksOnceWithinFiveMinutesAndANewOneVoidsTheOld) {
    base::FakeClock clock{kStart};
    TicketStore tickets(clock);
    auto first = tickets.Issue(7);
    // The times here are exact because the fake clock stands still unless it is moved.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Ticket.size(), 43u);
    EXPECT_EQ(first->ExpiresAt, kStart + 300s);
    EXPECT_EQ(tickets.Redeem(first->Ticket), 7u);
    // The first redemption uses the ticket up, even with the five minutes barely begun.
    EXPECT_FALSE(tickets.Redeem(first->Ticket)) << "redeemed twice";

    // The order matters: 8 is issued between the two for 7, so voiding must go by account and not
    // by age.
    auto old = *tickets.Issue(7);
    auto other = *tickets.Issue(8);
    auto fresh = *tickets.Issue(7);
    EXPECT_FALSE(tickets.Redeem(old.Ticket)) << "a new code for the account voids the old one";
    EXPECT_EQ(tickets.Redeem(other.Ticket), 8u) << "another account's code stays";

    clock.Advance(301s);
    // This ticket was never redeemed or replaced, so its age is the one reason left to refuse it.
    EXPECT_FALSE(tickets.Redeem(fresh.Ticket)) << "expired";
    EXPECT_FALSE(tickets.Redeem(""));

    auto cleared = *tickets.Issue(9);
    // The ticket is new and unused, so only Clear can have ended it.
    ASSERT_TRUE(tickets.Clear());
    EXPECT_FALSE(tickets.Redeem(cleared.Ticket));
}

TEST(LoginLimiterTest, FiveFailuresBlockTheKeyUntilTheWindowOfTheFirstEnds) {
    base::FakeClock clock{kStart};
    LoginLimiter limiter(clock);
    // The attempts fall at 0, 10, 20, 30 and 40 seconds. The sixth, at 50, is refused.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(limiter.Reserve("10.0.0.2|counter2")) << i;
        clock.Advance(10s);
    }
    EXPECT_FALSE(limiter.Reserve("10.0.0.2|counter2"));
    EXPECT_TRUE(limiter.Reserve("10.0.0.3|counter2")) << "another phone has its own count";
    // Counted from the last attempt the block would run to 340 seconds; counted from the first it
    // still holds at exactly 300 and is over at 301.
    clock.Set(kStart + 300s);
    EXPECT_FALSE(limiter.Reserve("10.0.0.2|counter2")) << "the window runs from the first failure";
    clock.Set(kStart + 301s);
    EXPECT_TRUE(limiter.Reserve("10.0.0.2|counter2"));
    // The attempt just above took one of the five places. Without the reset only four of the next
    // five would pass.
    limiter.Reset("10.0.0.2|counter2");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.Reserve("10.0.0.2|counter2")) << "after a success " << i;
}

// Checks that looking at the count and raising it are one step. Were they apart, several threads
// could see four and all go through.
TEST(LoginLimiterTest, AttemptsAtOnceCannotAllPassTheCount) {
    base::FakeClock clock{kStart};
    LoginLimiter limiter(clock);
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    // Adds 1 for each attempt let through. Which five of the twelve threads they are does not
    // matter.
    for (int i = 0; i < 12; ++i) threads.emplace_back([&] { passed += limiter.Reserve("k"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(passed, 5);
}

// --- the routes ---------------------------------------------------------

class FakeAdmins final : public MobileAdminService {
public:
    // Stands in for the account service. It counts the call before anything else, so `logins`
    // tells how many attempts got as far as a password check, whatever their outcome.
    Result<service::AdminLoginResult> Login(std::string_view username, std::string_view password) const override {
        ++logins;
        if (gate) {
            // wait() releases the mutex, so several logins can be held here together. Each one
            // announces itself in `waiting` first, which is what the test waits for.
            std::unique_lock lock(mu);
            ++waiting;
            cv.notify_all();
            cv.wait(lock, [&] { return open; });
        }
        for (const auto& [id, a] : accounts) {
            if (a.Username != username) continue;
            // The password is checked before the status, so a switched-off account is told so only
            // if the password was right.
            if (password != "secret1") return Fail(service::ErrInvalidCredentials);
            if (a.Status != model::AdminStatus::kActive) return Fail(service::ErrAccountInactive);
            return service::AdminLoginResult{a.ID, a.Username, a.Nickname, a.Role, a.Status, true};
        }
        // An unknown name gets the same error as a wrong password.
        return Fail(service::ErrInvalidCredentials);
    }
    Result<model::Admin> GetByID(uint64_t id) const override {
        // A read that fails is kept apart from an account that is not there, because the guard
        // ends the session for the second only.
        if (failing) return Fail("数据库忙");
        auto it = accounts.find(id);
        if (it == accounts.end()) return Fail(service::ErrAdminNotFound);
        return it->second;
    }
    // Adding an ID again replaces the account. The map has no lock, so the tests change it only
    // while no request is running.
    void Add(uint64_t id, std::string username, std::string role = "cashier") {
        model::Admin a;
        a.ID = id;
        a.Username = std::move(username);
        a.Nickname = "昵称" + std::to_string(id);
        a.Role = model::Role(std::string_view(role));
        a.Status = model::AdminStatus(model::AdminStatus::kActive);
        accounts[id] = a;
    }

    std::map<uint64_t, model::Admin> accounts;
    // Atomic because phones log in from several threads, mutable because Login is const.
    mutable std::atomic<int> logins{0};
    bool failing = false;
    // When set, every Login waits until `open`.
    bool gate = false;
    // Guards `waiting` and `open`; both are read and changed under it.
    mutable std::mutex mu;
    mutable std::condition_variable cv;
    mutable int waiting = 0;
    bool open = false;
};

// Sends requests straight into a router with the real session store, ticket store and limiter
// behind it; only the clock and the accounts are fakes. No network is involved.
class RoutesTest : public ::testing::Test {
protected:
    // The members have their initial values before this body runs, so the stores are ready to be
    // handed to the routes. The tests keep the same pointers and can change accounts, tickets and
    // sessions behind the routes' back.
    RoutesTest() {
        admins->Add(7, "counter2");
        MobileDeps d;
        d.log = log;
        d.admins = admins;
        d.validator = *infra::validator::New();
        d.sessions = sessions;
        d.tickets = tickets;
        d.clock = &clock;
        BindRoutes(router, std::move(d));
    }

    // `peer` is the address the request seems to come from, which is one half of the login
    // limiter's key.
    http::Response Call(std::string method, std::string path, std::string body = "", std::string cookie = "",
                        std::string peer = "192.168.1.30") {
        http::Request req;
        req.method = std::move(method);
        req.path = std::move(path);
        req.peerAddress = std::move(peer);
        req.headers.emplace("Host", "192.168.1.20:17833");
        if (!body.empty()) req.headers.emplace("Content-Type", "application/json");
        // A foreign cookie goes first, so the session has to be found by its name and not by its
        // place.
        if (!cookie.empty()) req.headers.emplace("Cookie", "other=1; tl_mobile_sid=" + cookie);
        req.body = std::move(body);
        http::Response resp;
        router.Serve(req, resp);
        return resp;
    }
    http::Response Login(std::string username, std::string password, std::string peer = "192.168.1.30") {
        return Call("POST", "/api/mobile/auth/login",
                    nlohmann::json{{"username", username}, {"password", password}}.dump(), "", std::move(peer));
    }
    static nlohmann::json Body(const http::Response& r) { return nlohmann::json::parse(r.body); }
    // Cuts the value out between the first "=" and the first ";". In "tl_mobile_sid=abc; Path=/"
    // these are at 13 and 17, which gives the 3 characters "abc". With no header both are npos, eq
    // + 1 wraps to 0 and the answer is empty.
    static std::string Cookie(const http::Response& r) {
        const std::string c = r.Header("Set-Cookie").value_or("");
        const auto eq = c.find('='), semi = c.find(';');
        return c.substr(eq + 1, semi - eq - 1);
    }

    base::FakeClock clock{kStart};
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    std::shared_ptr<FakeAdmins> admins = std::make_shared<FakeAdmins>();
    // Uses `log` and `clock`, so it has to stay below them.
    std::shared_ptr<SessionStore> sessions = std::make_shared<SessionStore>(log, clock, std::filesystem::path());
    std::shared_ptr<TicketStore> tickets = std::make_shared<TicketStore>(clock);
    mw::Router router;
};

TEST_F(RoutesTest, APasswordLoginSetsTheCookieAndMeAnswersFromTheSession) {
    auto r = Login(" counter2", "secret1");
    // The name is sent to the account service as typed.
    EXPECT_EQ(r.status, 401);
    r = Login("counter2", "secret1");
    ASSERT_EQ(r.status, 200) << r.body;
    // The data is compared as a whole, so a field too many, such as the account's status, would
    // fail here.
    EXPECT_EQ(Body(r)["data"], (nlohmann::json{{"id", 7}, {"username", "counter2"}, {"nickname", "昵称7"}, {"role", "cashier"}}));
    const std::string set = *r.Header("Set-Cookie");
    // 2592000 seconds are 30 days, so the browser keeps the cookie as long as an unused session
    // lives.
    EXPECT_THAT(set, ::testing::MatchesRegex("tl_mobile_sid=[A-Za-z0-9_-]{43}; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax"));

    // An hour passes so that the renewed end differs from the one set at the login.
    clock.Advance(1h);
    auto me = Call("GET", "/api/mobile/me", "", Cookie(r));
    ASSERT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(Body(me)["data"]["username"], "counter2");
    EXPECT_EQ(Body(me)["data"]["expiresAt"], base::FormatTimeText(clock.Now() + kPhoneSessionLife));
    // The renewal sends the same session ID again with a fresh Max-Age. Otherwise the browser
    // would drop the cookie 30 days after the login, however often the phone was used.
    EXPECT_EQ(me.Header("Set-Cookie"), set.substr(0, set.find(';')) + "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax");

    auto out = Call("POST", "/api/mobile/auth/logout", "", Cookie(r));
    ASSERT_EQ(out.status, 200);
    EXPECT_EQ(Body(out)["data"], nlohmann::json::object());
    // Max-Age=0 makes the browser delete the cookie at once.
    EXPECT_EQ(out.Header("Set-Cookie"), "tl_mobile_sid=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
    // The old cookie is sent once more: the session has ended in the store, not just in the
    // browser.
    EXPECT_EQ(Body(Call("GET", "/api/mobile/me", "", Cookie(r)))["errorMessage"], "登录已过期，请重新登录");
}

TEST_F(RoutesTest, LoginFailuresAnswerByKindAndCountAgainstTheKey) {
    const struct {
        const char* name;
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"a name too short", R"({"username":"ab","password":"secret1"})", 400, "VALIDATION_FAILED"},
        {"not JSON", "{", 400, "BAD_REQUEST"},
        {"wrong password", R"({"username":"counter2","password":"wrong12"})", 401, "INVALID_CREDENTIALS"},
    };
    // Only the last case gets as far as the account service; the first two are refused on their
    // body.
    for (const auto& c : cases) {
        auto r = Call("POST", "/api/mobile/auth/login", c.body);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(Body(r)["errorCode"], c.code) << c.name;
    }
    EXPECT_EQ(Body(Login("counter2", "wrong12"))["errorMessage"], "用户名或密码错误");
    // One from the table and one from the line above.
    EXPECT_EQ(admins->logins, 2) << "validation failures never reach the password check";

    // Five failures in all for this phone and name, whatever the case and spaces.
    Login("COUNTER2", "wrong12");
    Login(" Counter2 ", "wrong12");
    // The fifth failure: one in the table, one after it, and three here. Upper case and outer
    // spaces do not open a new count, although the account service gets the name as typed.
    Login("counter2", "wrong12");
    // The right password does not help once the five are used up, as the limiter comes before the
    // check.
    auto blocked = Login("counter2", "secret1");
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(Body(blocked)["errorCode"], "TOO_MANY_ATTEMPTS");
    EXPECT_EQ(Body(blocked)["errorMessage"], "登录尝试过于频繁，请 5 分钟后再试");
    EXPECT_EQ(Login("counter2", "secret1", "192.168.1.31").status, 200) << "another phone";
    clock.Advance(301s);
    EXPECT_EQ(Login("counter2", "secret1").status, 200);

    // The correct password is used, so the answer can name the status instead of the credentials.
    admins->accounts[7].Status = model::AdminStatus(model::AdminStatus::kInactive);
    auto off = Login("counter2", "secret1");
    EXPECT_EQ(off.status, 403);
    EXPECT_EQ(Body(off)["errorCode"], "ADMIN_DISABLED");
    EXPECT_EQ(Body(off)["errorMessage"], "账号未启用");
}

TEST_F(RoutesTest, TwelveWrongPasswordsAtOnceLetFiveReachTheCheck) {
    // Set before the threads start, so that no login can slip past the gate.
    admins->gate = true;
    std::vector<std::thread> phones;
    // Starts at 0, so a request that is not yet answered counts as neither 401 nor 429.
    std::array<std::atomic<int>, 12> statuses{};
    for (int i = 0; i < 12; ++i) {
        // `i` is copied, because the loop goes on changing it while the thread runs.
        phones.emplace_back([&, i] { statuses[i] = Login("counter2", "wrong12").status; });
    }
    {
        // All that got through wait inside the check, so none has failed
        // yet when the others are counted.
        std::unique_lock lock(admins->mu);
        // Five inside means every place is taken while not one result is known. A limiter that
        // counted only finished failures would let all twelve in.
        admins->cv.wait(lock, [&] { return admins->waiting == 5; });
    }
    // The seven others are refused without waiting for the five.
    auto count = [&](int status) {
        int n = 0;
        for (auto& s : statuses) n += s.load() == status;
        return n;
    };
    // Waits up to 20000 times 1 ms for the seven refusals. If they do not come, the gate still
    // opens, the threads can be joined and the counts below report it.
    for (int spins = 0; count(429) < 7 && spins < 20000; ++spins) {
        std::this_thread::sleep_for(1ms);
    }
    {
        // Set under the mutex, so a login cannot miss it between testing `open` and going to
        // sleep.
        std::lock_guard lock(admins->mu);
        admins->open = true;
    }
    admins->cv.notify_all();
    for (auto& t : phones) t.join();
    EXPECT_EQ(admins->logins, 5);
    EXPECT_EQ(count(401), 5);
    EXPECT_EQ(count(429), 7);
}

// The account is looked up when the ticket is redeemed, not when it is issued, so a change in
// between counts.
TEST_F(RoutesTest, ATicketLogsInOnceAndOnlyAnActiveAccount) {
    auto t = *tickets->Issue(7);
    auto body = [](const std::string& ticket) { return nlohmann::json{{"ticket", ticket}}.dump(); };
    auto in = Call("POST", "/api/mobile/auth/ticket", body(t.Ticket));
    ASSERT_EQ(in.status, 200) << in.body;
    EXPECT_EQ(Body(in)["data"]["username"], "counter2");
    // A ticket leads to the same kind of session as a password.
    EXPECT_EQ(Call("GET", "/api/mobile/me", "", Cookie(in)).status, 200);

    auto twice = Call("POST", "/api/mobile/auth/ticket", body(t.Ticket));
    EXPECT_EQ(twice.status, 401);
    EXPECT_EQ(Body(twice)["errorCode"], "TICKET_INVALID");
    EXPECT_EQ(Body(twice)["errorMessage"], "二维码已失效，请在电脑端重新生成");
    // A body without a ticket is a malformed request, not an expired code.
    EXPECT_EQ(Body(Call("POST", "/api/mobile/auth/ticket", "{}"))["errorCode"], "VALIDATION_FAILED");

    // Issued while the account was still active, then the account is switched off.
    auto late = *tickets->Issue(7);
    admins->accounts[7].Status = model::AdminStatus(model::AdminStatus::kInactive);
    auto off = Call("POST", "/api/mobile/auth/ticket", body(late.Ticket));
    // A password login answers 403 for the same state; the error code is the same on both routes.
    EXPECT_EQ(off.status, 401);
    EXPECT_EQ(Body(off)["errorCode"], "ADMIN_DISABLED");
    EXPECT_EQ(Body(off)["errorMessage"], "账号不可用，请联系店长");
    admins->accounts[7].Status = model::AdminStatus(model::AdminStatus::kActive);
    // The account is active again, so the refusal shows that the failed attempt used the ticket
    // up.
    EXPECT_EQ(Call("POST", "/api/mobile/auth/ticket", body(late.Ticket)).status, 401) << "used up all the same";
}

// A valid session is not enough: the account behind it must still exist and be active at the
// moment of the request.
TEST_F(RoutesTest, TheGuardReadsTheAccountAfreshOnEveryRequest) {
    auto cookie = Cookie(Login("counter2", "secret1"));

    auto none = Call("GET", "/api/mobile/me");
    EXPECT_EQ(Body(none)["errorMessage"], "请先登录");
    EXPECT_FALSE(none.Header("Set-Cookie")) << "no cookie sent, none cleared";
    // Here a cookie did come, so the answer clears it and the browser stops sending a dead
    // session.
    auto unknown = Call("GET", "/api/mobile/me", "", "nosuchsession");
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(Body(unknown)["errorMessage"], "登录已过期，请重新登录");
    EXPECT_EQ(unknown.Header("Set-Cookie"), "tl_mobile_sid=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");

    // An account that cannot be read says nothing about the session, so the phone gets an error
    // and is not logged out.
    admins->failing = true;
    auto busy = Call("GET", "/api/mobile/me", "", cookie);
    EXPECT_EQ(busy.status, 500);
    admins->failing = false;
    EXPECT_EQ(Call("GET", "/api/mobile/me", "", cookie).status, 200) << "a failed read keeps the session";

    admins->accounts[7].Status = model::AdminStatus(model::AdminStatus::kInactive);
    auto off = Call("GET", "/api/mobile/me", "", cookie);
    EXPECT_EQ(Body(off)["errorCode"], "NOT_LOGGED_IN");
    EXPECT_EQ(Body(off)["errorMessage"], "账号已停用，请联系店长");
    admins->accounts[7].Status = model::AdminStatus(model::AdminStatus::kActive);
    // Switching the account back on does not revive the session. The message is now that of an
    // unknown session, not that of a disabled account.
    EXPECT_EQ(Body(Call("GET", "/api/mobile/me", "", cookie))["errorMessage"], "登录已过期，请重新登录")
        << "the session ended with the switch-off";

    cookie = Cookie(Login("counter2", "secret1"));
    // A deleted account has a message of its own, apart from the switched-off one.
    admins->accounts.erase(7);
    EXPECT_EQ(Body(Call("GET", "/api/mobile/me", "", cookie))["errorMessage"], "账号已不可用，请重新登录");

    admins->Add(7, "counter2");
    cookie = Cookie(Login("counter2", "secret1"));
    // Ends the sessions behind the routes' back. The account is active again, so the missing
    // session is the only reason to refuse.
    ASSERT_TRUE(sessions->Clear());
    EXPECT_EQ(Body(Call("GET", "/api/mobile/me", "", cookie))["errorMessage"], "登录已过期，请重新登录")
        << "a phone logged in before Clear";
}

}  // namespace
}  // namespace tellam::controller
