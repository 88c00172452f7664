/*
 * Tests send requests through Call into a router that Bind has wired to in-memory services, a
 * session store without a file and a clock that starts at a fixed time. One FakeShop stands behind
 * all business services, so a test arms a failure or changes data there and then reads back what
 * the routes passed on. Requests carry the session of account 7 unless a test gives another
 * cookie. Mapped, Fields and ExpectMapped let a table of service errors be checked against the
 * answers with one call per row.
 */
#pragma once

// The phone routes over fakes of their services, shared by their tests
// (split in two files so that each compiles in a unit of its own).

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/time_text.h"
#include "controller/mobile/mobile_api.h"

namespace tellam::controller {
namespace {

namespace http = platform::http;
namespace mw = infra::mobileweb;
using json = nlohmann::json;
using namespace std::chrono_literals;

// Fixed, so that times in answers do not depend on the day the tests run. The clock of each test
// starts here.
const base::Clock::TimePoint kRoutesStart = *base::ParseTimeText("2026-03-02T10:00:00+08:00");

// Accounts held in a map that tests may change between requests, which is how a right granted or
// withdrawn after login is tried out.
class FakeRouteAdmins final : public MobileAdminService {
public:
    // Refuses everybody. Tests get their sessions from SessionOf and do not pass through the
    // login.
    Result<service::AdminLoginResult> Login(std::string_view, std::string_view) const override {
        return Fail(service::ErrInvalidCredentials);
    }
    Result<model::Admin> GetByID(uint64_t id) const override {
        std::lock_guard lock(mu);
        auto it = accounts.find(id);
        if (it == accounts.end()) return Fail(service::ErrAdminNotFound);
        // Returns a copy made under the lock, so a later AllowContact does not alter an account
        // already handed out.
        return it->second;
    }
    void Add(uint64_t id, bool contact) {
        model::Admin a;
        a.ID = id;
        a.Username = "counter" + std::to_string(id);
        a.Role = model::Role(model::Role::kCashier);
        a.Status = model::AdminStatus(model::AdminStatus::kActive);
        a.CanViewMemberContact = contact;
        std::lock_guard lock(mu);
        accounts[id] = a;
    }
    void AllowContact(uint64_t id, bool allowed) {
        std::lock_guard lock(mu);
        // Meant for an account that Add has made: for an unknown id the index would create a blank
        // one.
        accounts[id].CanViewMemberContact = allowed;
    }

private:
    mutable std::mutex mu;
    std::map<uint64_t, model::Admin> accounts;
};

// Every business service of the phone API at once. A method named in
// `failing` fails with that error; the money calls are recorded.
class FakeShop final : public MobileDashboardService,
                       public MobileStoreService,
                       public MobileMemberService,
                       public MobileRechargeService,
                       public MobileRechargePackService,
                       public MobileConsumeItemService,
                       public MobileBillService {
public:
    // The pattern of the methods below: ask Failing first, then lock. Failing takes mu itself and
    // the mutex is not recursive, so asking with the lock held would hang the test. The time
    // passed in is kept for the test to compare.
    Result<service::DashboardSummaryResponse> Summary(model::TimePoint now) const override {
        if (auto e = Failing("Summary")) return Fail(*e);
        std::lock_guard lock(mu);
        summaryAt = now;
        return day;
    }
    Result<model::Store> Get() const override {
        // The names to arm are not always those of the methods. This one is "Store", Create is
        // "Recharge", and the three List overloads are "Members", "Packs" and "Items", since their
        // shared name could not tell them apart.
        if (auto e = Failing("Store")) return Fail(*e);
        model::Store s;
        s.Name = "禾岚洗车";
        return s;
    }
    Result<service::MemberInfoResponse> GetByID(uint64_t id) const override {
        if (auto e = Failing("GetByID")) return Fail(*e);
        std::lock_guard lock(mu);
        auto it = members.find(id);
        if (it == members.end()) return Fail(service::ErrMemberNotFound);
        return it->second;
    }
    Result<service::MemberListResponse> List(const service::MemberListQuery& q) const override {
        if (auto e = Failing("Members")) return Fail(*e);
        std::lock_guard lock(mu);
        // The query is recorded but not applied: every member comes back whatever the page or
        // keyword, so tests judge the query and not the rows.
        listed.push_back(q);
        service::MemberListResponse out;
        for (const auto& [id, m] : members) out.List.push_back(m);
        out.Total = static_cast<int64_t>(out.List.size());
        return out;
    }
    Result<service::RechargeCreateResult> Create(const service::RechargeCreateRequest& in,
                                                 uint64_t operatorID) const override {
        // Runs before the failure check and with no lock held, so a gate that blocks one booking
        // leaves other threads free to call the fake, to count bookings or to arm a failure.
        if (gate) gate();
        if (auto e = Failing("Recharge")) return Fail(*e);
        std::lock_guard lock(mu);
        // Checked before the record is made, so `recharged` lists accepted bookings only.
        if (!members.contains(in.MemberID)) return Fail(service::ErrMemberNotFound);
        recharged.push_back({in, operatorID});
        service::RechargeCreateResult r;
        // Taken after the push, so ids count from 1 and a second booking shows up as id 2.
        r.Record.ID = recharged.size();
        r.Record.RechargeAmt = in.RechargeAmt;
        r.Record.GiftAmt = in.GiftAmt;
        // An invented balance that depends on the amount alone: 50 gives 5000, whatever the member
        // had before.
        r.Record.PostBalance = 100 * in.RechargeAmt;
        r.Answer.PointsAwarded = 3;
        return r;
    }
    Result<service::RechargePackListResponse> List(const service::RechargePackListQuery&) const override {
        if (auto e = Failing("Packs")) return Fail(*e);
        return service::RechargePackListResponse{static_cast<int64_t>(packs.size()), packs};
    }
    Result<service::ConsumeItemListResponse> List(const service::ConsumeItemListQuery& q) const override {
        if (auto e = Failing("Items")) return Fail(*e);
        service::ConsumeItemListResponse out;
        for (const auto& i : items) {
            // Without a filter all items pass; with one, only those whose flag equals it, so false
            // lists just the disabled ones.
            if (!q.Enabled || i.Enabled == *q.Enabled) out.List.push_back(i);
        }
        return out;
    }
    Result<service::BillPricing> Calculate(const service::BillCalculateRequest& in) const override {
        if (auto e = Failing("Calculate")) return Fail(*e);
        std::lock_guard lock(mu);
        priced.push_back(in);
        service::BillPricing p;
        p.MemberID = in.MemberID;
        // A fixed price, not worked out from the cart: three amounts are 3000 for any request, and
        // only the member id follows the input.
        p.TotalAmount = p.PaidAmount = p.BalancePay = 3000;
        p.GiftItems = {{4, 1, 1200}};
        return p;
    }
    Result<service::BillResponse> Checkout(const service::BillCheckoutRequest& in,
                                           uint64_t operatorID) const override {
        if (gate) gate();
        if (auto e = Failing("Checkout")) return Fail(*e);
        std::lock_guard lock(mu);
        // Booked before the answer is built, so the bill's id is its place in this list, counted
        // from 1.
        checkedOut.push_back({in, operatorID});
        service::BillResponse b;
        b.ID = checkedOut.size();
        b.MemberID = in.MemberID;
        b.Member.Nickname = "老王";
        // Fixed like the price in Calculate, and in line with the two units at 1500 below. The
        // cash part is the one amount taken from the request.
        b.PaidAmount = 3000;
        b.CashPay = in.CashPay;
        b.PayChannel = model::PayChannel("");
        service::BillItemResponse line;
        line.ItemName = "洗车";
        line.UnitPrice = 1500;
        line.Quantity = 2;
        line.GiftTimes = 1;
        b.Items = {line};
        return b;
    }

    void FailWith(const std::string& method, const Error& e) {
        std::lock_guard lock(mu);
        // Arming a method again replaces its earlier error. The failure is not used up by a call;
        // it lasts until it is replaced or Heal clears them all.
        failing.insert_or_assign(method, e);
    }
    void Heal() {
        std::lock_guard lock(mu);
        failing.clear();
    }
    // Counts under the lock, so it can be asked while other threads are still booking. Reading the
    // vectors directly fits only when no call is running.
    size_t Recharges() const {
        std::lock_guard lock(mu);
        return recharged.size();
    }

    // Data for the answers, set by the fixture or the test before the requests start. `packs` and
    // `items` are read without the lock, so they must not change during a call.
    service::DashboardSummaryResponse day;
    std::map<uint64_t, service::MemberInfoResponse> members;
    std::vector<model::RechargePack> packs;
    std::vector<service::ConsumeItemResponse> items;
    std::function<void()> gate;  // runs at the start of every booking

    // Guards the records and the armed failures. It is mutable, like the records, because the
    // service methods are const and still have to note their calls.
    mutable std::mutex mu;
    mutable std::vector<service::MemberListQuery> listed;
    struct Booked {
        service::RechargeCreateRequest req;
        uint64_t operatorID = 0;
    };
    mutable std::vector<Booked> recharged;
    mutable std::vector<service::BillCalculateRequest> priced;
    struct CheckedOut {
        service::BillCheckoutRequest req;
        uint64_t operatorID = 0;
    };
    mutable std::vector<CheckedOut> checkedOut;
    mutable std::optional<model::TimePoint> summaryAt;

private:
    // Returns a copy of the armed error and lets go of the lock on return, which is what allows
    // the callers to lock afterwards.
    std::optional<Error> Failing(const std::string& method) const {
        std::lock_guard lock(mu);
        auto it = failing.find(method);
        if (it == failing.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, Error> failing;
};

class PhoneRoutesTest : public ::testing::Test {
protected:
    // Runs after the members at the end of the class are initialised, so the session of account 7
    // exists before the account does; the store does not check. Both accounts start without the
    // right to see contact data. Bind comes last and hands the filled fakes to the router.
    PhoneRoutesTest() {
        admins->Add(7, false);
        admins->Add(8, false);
        service::MemberInfoResponse m;
        m.ID = 12;
        m.Nickname = "老王";
        m.Phone = "13912345678";
        m.WechatID = "wxid_abc";
        m.LevelID = 2;
        m.Level.ID = 2;
        m.Level.Name = "金卡";
        m.Level.Discount = 8800;
        m.Balance = 50000;
        m.CreatedAt = kRoutesStart - 24h;
        shop->members[12] = m;
        Bind(true);
    }

    // A fresh router; `wired` false leaves out the optional services.
    void Bind(bool wired) {
        // Replaces the router and the ticket store, while sessions and kept answers carry over. A
        // test can therefore bind again and go on with the same cookie.
        router = std::make_unique<mw::Router>();
        MobileDeps d;
        d.log = log;
        d.admins = admins;
        // The same object goes in under each interface, so a failure or a record is found in one
        // place whichever route was called.
        d.dashboard = shop;
        d.stores = shop;
        d.members = shop;
        d.recharges = shop;
        if (wired) {
            d.packs = shop;
            d.items = shop;
            d.bills = shop;
        }
        d.validator = *infra::validator::New();
        d.sessions = sessions;
        d.tickets = std::make_shared<TicketStore>(clock);
        d.idempotency = kept;
        d.clock = &clock;
        BindRoutes(*router, std::move(d));
    }

    std::string SessionOf(uint64_t account) {
        // Written straight into the store. The account id is not looked up, so this also makes a
        // session for an account that does not exist.
        return sessions->Create({account, "counter" + std::to_string(account), "", model::Role(model::Role::kCashier)})
            ->ID;
    }

    http::Response Call(std::string method, std::string path, std::string body = "",
                        std::optional<std::string> key = std::nullopt, std::optional<std::string> cookie = {}) {
        http::Request req;
        req.method = std::move(method);
        // Splits "/a?b=1" into the path "/a" and the query "b=1". The query is copied first,
        // because the resize cuts it off the string.
        if (auto q = path.find('?'); q != std::string::npos) {
            req.query = path.substr(q + 1);
            path.resize(q);
        }
        req.path = std::move(path);
        // A request without a body gets no content type.
        if (!body.empty()) req.headers.emplace("Content-Type", "application/json");
        // Three cases: no cookie argument means the session of account 7, a given value is sent as
        // it is, and an empty string sends no cookie at all, for a phone that is not logged in.
        const std::string sid = cookie.value_or(cashier);
        if (!sid.empty()) req.headers.emplace("Cookie", "tl_mobile_sid=" + sid);
        // An empty key still sends the header; leaving the argument out is the way to send none.
        if (key) req.headers.emplace("Idempotency-Key", *key);
        req.body = std::move(body);
        http::Response resp;
        router->Serve(req, resp);
        return resp;
    }
    static json Body(const http::Response& r) { return json::parse(r.body); }
    bool Logged(std::string_view msg) const {
        for (const auto& r : sink->Records()) {
            // The whole message must match, and records from any earlier call in the same test
            // count too.
            if (r["msg"] == msg) return true;
        }
        return false;
    }

    // The order of these members matters, as each is initialised from those above it: the logger
    // needs the sink, the stores need the clock, and `cashier` calls SessionOf, which needs
    // `sessions`. Destruction runs backwards, so the router goes before the clock it was given a
    // pointer to.
    base::FakeClock clock{kRoutesStart};
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    std::shared_ptr<FakeRouteAdmins> admins = std::make_shared<FakeRouteAdmins>();
    std::shared_ptr<FakeShop> shop = std::make_shared<FakeShop>();
    // The empty path turns the file off, so tests leave nothing on disk and do not see each
    // other's sessions.
    std::shared_ptr<SessionStore> sessions = std::make_shared<SessionStore>(log, clock, std::filesystem::path());
    std::shared_ptr<IdempotencyStore> kept = std::make_shared<IdempotencyStore>(clock, 3);
    std::unique_ptr<mw::Router> router;
    std::string cashier = SessionOf(7);
};

// One row of a failure table: the error a service returns and the answer the phone must get for
// it. `name` only labels the output when a check fails.
struct Mapped {
    const char* name;
    Error failure;
    int status;
    const char* code;
    const char* message;
    json errors;  // null: no "errors" key
};

// Builds the list form of the answer: Fields("payChannel", "x") gives
// [{"field":"payChannel","message":"x"}]. A route that reports a second field therefore fails the
// comparison.
json Fields(const char* field, const char* message) { return json::array({{{"field", field}, {"message", message}}}); }

// Uses EXPECT throughout, so one wrong row reports all its differences and the table goes on. A
// body that is not JSON throws at the parse instead.
inline void ExpectMapped(const http::Response& r, const Mapped& c, const std::string& route) {
    EXPECT_EQ(r.status, c.status) << route << ": " << c.name << " " << r.body;
    const json b = json::parse(r.body);
    EXPECT_EQ(b["success"], false) << route << ": " << c.name;
    EXPECT_EQ(b["errorCode"], c.code) << route << ": " << c.name;
    EXPECT_EQ(b["errorMessage"], c.message) << route << ": " << c.name;
    // A missing key is read as null, so a row with null errors fails when the answer lists some.
    // The test for the key comes first because indexing a const object by an absent key is
    // undefined.
    EXPECT_EQ(b.contains("errors") ? b["errors"] : json(), c.errors) << route << ": " << c.name;
}

}  // namespace
}  // namespace tellam::controller
