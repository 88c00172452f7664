// The phone API's business routes over fake services: how each failure of a
// service reaches the phone, the checks of queries, paths and bodies, the
// masking of contact data and the kept answers of the money routes.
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

const base::Clock::TimePoint kRoutesStart = *base::ParseTimeText("2026-03-02T10:00:00+08:00");

class FakeRouteAdmins final : public MobileAdminService {
public:
    Result<service::AdminLoginResult> Login(std::string_view, std::string_view) const override {
        return Fail(service::ErrInvalidCredentials);
    }
    Result<model::Admin> GetByID(uint64_t id) const override {
        std::lock_guard lock(mu);
        auto it = accounts.find(id);
        if (it == accounts.end()) return Fail(service::ErrAdminNotFound);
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
    Result<service::DashboardSummaryResponse> Summary(model::TimePoint now) const override {
        if (auto e = Failing("Summary")) return Fail(*e);
        std::lock_guard lock(mu);
        summaryAt = now;
        return day;
    }
    Result<model::Store> Get() const override {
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
        listed.push_back(q);
        service::MemberListResponse out;
        for (const auto& [id, m] : members) out.List.push_back(m);
        out.Total = static_cast<int64_t>(out.List.size());
        return out;
    }
    Result<service::RechargeCreateResult> Create(const service::RechargeCreateRequest& in,
                                                 uint64_t operatorID) const override {
        if (gate) gate();
        if (auto e = Failing("Recharge")) return Fail(*e);
        std::lock_guard lock(mu);
        if (!members.contains(in.MemberID)) return Fail(service::ErrMemberNotFound);
        recharged.push_back({in, operatorID});
        service::RechargeCreateResult r;
        r.Record.ID = recharged.size();
        r.Record.RechargeAmt = in.RechargeAmt;
        r.Record.GiftAmt = in.GiftAmt;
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
        p.TotalAmount = p.PaidAmount = p.BalancePay = 3000;
        p.GiftItems = {{4, 1, 1200}};
        return p;
    }
    Result<service::BillResponse> Checkout(const service::BillCheckoutRequest& in,
                                           uint64_t operatorID) const override {
        if (gate) gate();
        if (auto e = Failing("Checkout")) return Fail(*e);
        std::lock_guard lock(mu);
        checkedOut.push_back({in, operatorID});
        service::BillResponse b;
        b.ID = checkedOut.size();
        b.MemberID = in.MemberID;
        b.Member.Nickname = "老王";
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
        failing.insert_or_assign(method, e);
    }
    void Heal() {
        std::lock_guard lock(mu);
        failing.clear();
    }
    size_t Recharges() const {
        std::lock_guard lock(mu);
        return recharged.size();
    }

    service::DashboardSummaryResponse day;
    std::map<uint64_t, service::MemberInfoResponse> members;
    std::vector<model::RechargePack> packs;
    std::vector<service::ConsumeItemResponse> items;
    std::function<void()> gate;  // runs at the start of every booking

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
        router = std::make_unique<mw::Router>();
        MobileDeps d;
        d.log = log;
        d.admins = admins;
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
        return sessions->Create({account, "counter" + std::to_string(account), "", model::Role(model::Role::kCashier)})
            ->ID;
    }

    http::Response Call(std::string method, std::string path, std::string body = "",
                        std::optional<std::string> key = std::nullopt, std::optional<std::string> cookie = {}) {
        http::Request req;
        req.method = std::move(method);
        if (auto q = path.find('?'); q != std::string::npos) {
            req.query = path.substr(q + 1);
            path.resize(q);
        }
        req.path = std::move(path);
        if (!body.empty()) req.headers.emplace("Content-Type", "application/json");
        const std::string sid = cookie.value_or(cashier);
        if (!sid.empty()) req.headers.emplace("Cookie", "tl_mobile_sid=" + sid);
        if (key) req.headers.emplace("Idempotency-Key", *key);
        req.body = std::move(body);
        http::Response resp;
        router->Serve(req, resp);
        return resp;
    }
    static json Body(const http::Response& r) { return json::parse(r.body); }
    bool Logged(std::string_view msg) const {
        for (const auto& r : sink->Records()) {
            if (r["msg"] == msg) return true;
        }
        return false;
    }

    base::FakeClock clock{kRoutesStart};
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    std::shared_ptr<FakeRouteAdmins> admins = std::make_shared<FakeRouteAdmins>();
    std::shared_ptr<FakeShop> shop = std::make_shared<FakeShop>();
    std::shared_ptr<SessionStore> sessions = std::make_shared<SessionStore>(log, clock, std::filesystem::path());
    std::shared_ptr<IdempotencyStore> kept = std::make_shared<IdempotencyStore>(clock, 3);
    std::unique_ptr<mw::Router> router;
    std::string cashier = SessionOf(7);
};

struct Mapped {
    const char* name;
    Error failure;
    int status;
    const char* code;
    const char* message;
    json errors;  // null: no "errors" key
};

json Fields(const char* field, const char* message) { return json::array({{{"field", field}, {"message", message}}}); }

void ExpectMapped(const http::Response& r, const Mapped& c, const std::string& route) {
    EXPECT_EQ(r.status, c.status) << route << ": " << c.name << " " << r.body;
    const json b = json::parse(r.body);
    EXPECT_EQ(b["success"], false) << route << ": " << c.name;
    EXPECT_EQ(b["errorCode"], c.code) << route << ": " << c.name;
    EXPECT_EQ(b["errorMessage"], c.message) << route << ": " << c.name;
    EXPECT_EQ(b.contains("errors") ? b["errors"] : json(), c.errors) << route << ": " << c.name;
}

TEST_F(PhoneRoutesTest, RechargeFailuresReachThePhoneByIdentity) {
    const Mapped cases[] = {
        {"member gone", service::ErrMemberNotFound, 404, "MEMBER_NOT_FOUND", "会员不存在或已删除", nullptr},
        {"pack gone", service::ErrRechargePackNotFound, 400, "RECHARGE_PACK_UNAVAILABLE", "所选充值套餐不存在，请重新选择",
         nullptr},
        {"pack off", service::ErrRechargePackDisabled, 400, "RECHARGE_PACK_UNAVAILABLE", "所选充值套餐已停用，请重新选择",
         nullptr},
        {"custom amount", service::ErrRechargeAmountRequired, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("rechargeAmt", "请填写充值金额")},
        {"channel", service::ErrPayChannelInvalid, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("payChannel", "收款方式不正确")},
        {"wrapped", Error::Wrap("充值", service::ErrRechargePackDisabled), 400, "RECHARGE_PACK_UNAVAILABLE",
         "所选充值套餐已停用，请重新选择", nullptr},
        {"same text, another fact", Error::New("所选充值套餐已停用"), 500, "INTERNAL_ERROR", "充值失败，请稍后重试", nullptr},
        {"database", Error::New("database is locked"), 500, "INTERNAL_ERROR", "充值失败，请稍后重试", nullptr},
    };
    for (const auto& c : cases) {
        shop->FailWith("Recharge", c.failure);
        ExpectMapped(Call("POST", "/api/mobile/members/12/recharge", R"({"packId":3})"), c, "recharge");
    }
    EXPECT_TRUE(Logged("手机端充值入账失败"));
}

TEST_F(PhoneRoutesTest, PricingAndCheckoutFailuresReachThePhoneByIdentity) {
    const Mapped cases[] = {
        {"member gone", service::ErrMemberNotFound, 404, "MEMBER_NOT_FOUND", "会员不存在或已删除", nullptr},
        {"item gone", service::ErrConsumeItemNotFound, 400, "CONSUME_ITEM_UNAVAILABLE",
         "所选消费项目已停用或删除，请刷新后重新选择", nullptr},
        {"item off", service::ErrConsumeItemDisabled, 400, "CONSUME_ITEM_UNAVAILABLE",
         "所选消费项目已停用或删除，请刷新后重新选择", nullptr},
        {"custom amount", service::ErrCustomAmountRequired, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("totalAmount", "请填写应付金额")},
        {"reduction", service::ErrReductionTooLarge, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("reductionAmt", "减免金额不能大于或等于折后应付金额")},
        {"cash range", service::ErrCashPayRange, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("cashPay", "外部收款金额不正确，请刷新后重试")},
        {"walk-in cash", Error::WithCause("散客不可使用余额，外部收款金额须为实付金额 3000 分", service::ErrWalkInCashMismatch),
         400, "VALIDATION_FAILED", "请求参数有误", Fields("cashPay", "外部收款金额不正确，请刷新后重试")},
        {"channel", service::ErrPayChannelInvalid, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("payChannel", "收款方式不正确")},
        {"balance", service::ErrCheckoutBalanceShort, 400, "BALANCE_INSUFFICIENT", "会员余额不足，请刷新后重试", nullptr},
        {"gifts", service::ErrCheckoutGiftChanged, 409, "GIFT_USAGE_CHANGED", "赠送权益已变化，请刷新后重试", nullptr},
        {"same text, another fact", Error::New("会员余额不足，无法完成本次结账"), 500, "INTERNAL_ERROR",
         "结账失败，请稍后重试", nullptr},
        {"database", Error::New("database is locked"), 500, "INTERNAL_ERROR", "结账失败，请稍后重试", nullptr},
    };
    const std::string cart = R"({"memberId":12,"items":[{"itemId":4,"quantity":2}]})";
    for (const auto& c : cases) {
        shop->FailWith("Calculate", c.failure);
        shop->FailWith("Checkout", c.failure);
        ExpectMapped(Call("POST", "/api/mobile/bills/calculate", cart), c, "calculate");
        ExpectMapped(Call("POST", "/api/mobile/bills/checkout", cart), c, "checkout");
    }
    EXPECT_TRUE(Logged("手机端结账失败"));
}

TEST_F(PhoneRoutesTest, MemberSearchChecksPageThenSizeThenTheRecord) {
    const struct {
        std::string query;
        int status;
        const char* code;  // empty: success
        json errors;       // the message, or the field errors
    } cases[] = {
        {"", 200, "", nullptr},
        {"page=0", 400, "BAD_QUERY", "页码不能小于 1"},
        {"page=-2", 400, "BAD_QUERY", "页码不能小于 1"},
        {"page=x&pageSize=0", 400, "BAD_QUERY", "页码格式不正确"},
        {"page=1.5", 400, "BAD_QUERY", "页码格式不正确"},
        {"page=99999999999999999999", 400, "BAD_QUERY", "页码格式不正确"},
        {"pageSize=0", 400, "BAD_QUERY", "每页条数不能小于 1"},
        {"pageSize=abc", 400, "BAD_QUERY", "每页条数格式不正确"},
        {"pageSize=51&keyword=" + std::string(51, 'a'), 400, "VALIDATION_FAILED",
         Fields("pageSize", "每页条数不能超过 50")},
        {"keyword=" + std::string(51, 'a'), 400, "VALIDATION_FAILED", nullptr},
        {"page=3&pageSize=50&keyword=%20%E7%8E%8B%20", 200, "", nullptr},
    };
    for (const auto& c : cases) {
        auto r = Call("GET", "/api/mobile/members?" + c.query);
        const json b = Body(r);
        EXPECT_EQ(r.status, c.status) << c.query << " " << r.body;
        if (*c.code == '\0') continue;
        EXPECT_EQ(b["errorCode"], c.code) << c.query;
        if (c.errors.is_string()) {
            EXPECT_EQ(b["errorMessage"], c.errors) << c.query;
        } else if (c.errors.is_array()) {
            EXPECT_EQ(b["errors"], c.errors) << c.query;
        }
    }
    EXPECT_EQ(Body(Call("GET", "/api/mobile/members?keyword=" + std::string(51, 'a')))["errors"][0]["field"], "keyword");

    ASSERT_EQ(shop->listed.size(), 2u) << "only the good queries reach the search";
    EXPECT_EQ(shop->listed[0].Page, 1);
    EXPECT_EQ(shop->listed[0].PageSize, 20);
    EXPECT_EQ(shop->listed[1].Page, 3);
    EXPECT_EQ(shop->listed[1].PageSize, 50);
    EXPECT_EQ(shop->listed[1].Keyword, "王");
    auto r = Body(Call("GET", "/api/mobile/members"));
    EXPECT_EQ(r["data"]["page"], 1);
    EXPECT_EQ(r["data"]["pageSize"], 20);
    EXPECT_EQ(r["data"]["total"], 1);
}

TEST_F(PhoneRoutesTest, PathIDsAreWholeNumbersAboveZero) {
    const struct {
        const char* id;
        int status;
    } cases[] = {
        {"12", 200}, {"0012", 200}, {"0", 400}, {"000", 400}, {"abc", 400}, {"-12", 400}, {"+12", 400},
        {"1.5", 400}, {"12a", 400}, {"18446744073709551616", 400}, {"13", 404},
    };
    for (const auto& c : cases) {
        for (const auto& [method, path] : {std::pair{"GET", std::string("/api/mobile/members/") + c.id},
                                           std::pair{"POST", std::string("/api/mobile/members/") + c.id + "/recharge"}}) {
            auto r = Call(method, path, method == std::string("POST") ? R"({"packId":1})" : "");
            EXPECT_EQ(r.status, c.status) << path << " " << r.body;
            if (c.status == 400) {
                EXPECT_EQ(Body(r)["errorCode"], "INVALID_MEMBER_ID") << path;
                EXPECT_EQ(Body(r)["errorMessage"], "会员ID不正确") << path;
            }
        }
    }
    EXPECT_EQ(shop->recharged.size(), 2u) << "12 and 0012";
    EXPECT_EQ(shop->recharged[1].req.MemberID, 12u);

    shop->FailWith("GetByID", Error::New("database is locked"));
    auto r = Call("GET", "/api/mobile/members/12");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Body(r)["errorMessage"], "会员详情加载失败");
    EXPECT_TRUE(Logged("手机端会员详情查询失败"));
}

TEST_F(PhoneRoutesTest, ContactDataIsMaskedUnlessTheAccountMaySeeItNow) {
    auto detail = Body(Call("GET", "/api/mobile/members/12"))["data"];
    EXPECT_EQ(detail["phone"], "139****5678");
    EXPECT_EQ(detail["wechatId"], "w***c");
    EXPECT_EQ(detail["contactMasked"], true);
    EXPECT_EQ(detail["levelName"], "金卡");
    EXPECT_EQ(detail["discount"], 8800);
    EXPECT_EQ(detail["lastConsumeAt"], nullptr);
    EXPECT_EQ(detail["birthday"], "");
    auto row = Body(Call("GET", "/api/mobile/members"))["data"]["list"][0];
    EXPECT_EQ(row["phone"], "139****5678");
    EXPECT_EQ(row["contactMasked"], true);

    // The right is read afresh on every request: no new login is needed.
    admins->AllowContact(7, true);
    detail = Body(Call("GET", "/api/mobile/members/12"))["data"];
    EXPECT_EQ(detail["phone"], "13912345678");
    EXPECT_EQ(detail["wechatId"], "wxid_abc");
    EXPECT_EQ(detail["contactMasked"], false);
    row = Body(Call("GET", "/api/mobile/members"))["data"]["list"][0];
    EXPECT_EQ(row["phone"], "13912345678");
    EXPECT_EQ(row["contactMasked"], false);

    // Without a level: no name and no discount.
    shop->members[12].LevelID = 0;
    shop->members[12].Level = {};
    row = Body(Call("GET", "/api/mobile/members"))["data"]["list"][0];
    EXPECT_EQ(row["levelName"], "");
    EXPECT_EQ(row["discount"], 10000);
}

TEST_F(PhoneRoutesTest, BodiesAreCheckedInTheirOrderAndBookedAsThePhonesAccount) {
    // The missing amount comes before the record's own rules.
    auto r = Call("POST", "/api/mobile/members/12/recharge", R"({"remark":")" + std::string(300, 'x') + R"("})");
    EXPECT_EQ(Body(r)["errors"], Fields("rechargeAmt", "请填写充值金额"));
    r = Call("POST", "/api/mobile/members/12/recharge", R"({"rechargeAmt":100,"payChannel":"paypal"})");
    EXPECT_EQ(Body(r)["errors"][0]["field"], "payChannel");
    EXPECT_EQ(Call("POST", "/api/mobile/members/12/recharge", "[").status, 400);

    // The empty cart comes after them.
    r = Call("POST", "/api/mobile/bills/calculate", R"({"reductionAmt":-1})");
    EXPECT_EQ(Body(r)["errors"][0]["field"], "reductionAmt");
    r = Call("POST", "/api/mobile/bills/checkout", R"({"items":[]})");
    EXPECT_EQ(Body(r)["errors"], Fields("totalAmount", "请添加消费项目或填写应付金额"));
    r = Call("POST", "/api/mobile/bills/checkout", R"({"items":[{"itemId":0}]})");
    EXPECT_EQ(Body(r)["errors"][0]["field"], "items[0].itemId");
    EXPECT_TRUE(shop->recharged.empty());
    EXPECT_TRUE(shop->checkedOut.empty());

    r = Call("POST", "/api/mobile/members/12/recharge",
             R"({"memberId":99,"rechargeAmt":30000,"giftAmt":500,"payChannel":"wechat","remark":"  周末  ",)"
             R"("employeeIds":[3],"giftItems":[{"itemId":4,"times":1}]})");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(Body(r)["data"], (json{{"id", 1}, {"rechargeAmt", 30000}, {"giftAmt", 500}, {"postBalance", 3000000},
                                     {"pointsAwarded", 3}}));
    const auto& in = shop->recharged.at(0).req;
    EXPECT_EQ(in.MemberID, 12u) << "the member comes from the path";
    EXPECT_EQ(shop->recharged.at(0).operatorID, 7u);
    EXPECT_EQ(in.Remark, "周末");
    EXPECT_EQ(in.PayChannel.str(), "wechat");
    EXPECT_TRUE(in.EmployeeIDs.empty() && !in.Commission && in.GiftItems.empty())
        << "the phone books no staff, commission or gift lines, whatever it sends";

    r = Call("POST", "/api/mobile/bills/checkout",
             R"({"memberId":12,"items":[{"itemId":4,"quantity":2,"giftTimes":0},{"itemId":4}],"cashPay":1000,)"
             R"("payChannel":"alipay","employeeIds":[3]})");
    ASSERT_EQ(r.status, 200) << r.body;
    const json bill = Body(r)["data"];
    EXPECT_EQ(bill["memberNickname"], "老王");
    EXPECT_EQ(bill["balancePay"], 2000);
    EXPECT_EQ(bill["payChannel"], "cash") << "a bill stored without a channel";
    EXPECT_EQ(bill["items"], json::array({{{"itemName", "洗车"}, {"unitPrice", 1500}, {"quantity", 2}, {"giftTimes", 1}}}));
    EXPECT_EQ(shop->checkedOut.at(0).operatorID, 7u);
    const auto& out = shop->checkedOut.at(0).req;
    ASSERT_EQ(out.Items.size(), 2u);
    EXPECT_FALSE(out.Items[0].GiftTimes) << "the bill service chooses the gift uses";
    EXPECT_EQ(out.Items[1].Quantity, 0);
    EXPECT_TRUE(out.TimedServiceIDs.empty() && out.EmployeeIDs.empty() && out.PendingOrderID == 0);

    r = Call("POST", "/api/mobile/bills/calculate", R"({"memberId":12,"totalAmount":5000})");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(Body(r)["data"]["giftItems"], json::array({{{"itemId", 4}, {"giftTimes", 1}, {"giftDeductAmt", 1200}}}));
    EXPECT_EQ(shop->priced.at(0).TotalAmount, 5000);
}

TEST_F(PhoneRoutesTest, HomeCopiesTheDayAndListsWhatIsSwitchedOn) {
    shop->day.ConsumeAmount = 12300;
    shop->day.BillCount = 4;
    shop->day.Trend = {{"2026-03-01", 500}, {"2026-03-02", -200}};
    for (int i = 0; i < 12; ++i) {
        service::DashboardFeedItemResponse item;
        item.Key = "t" + std::to_string(i);
        item.MemberID = i % 3 == 0 ? 0 : 5;
        item.Member.Nickname = i % 3 == 1 ? "老王" : "";
        shop->day.Recent.push_back(item);
    }
    auto home = Body(Call("GET", "/api/mobile/home"))["data"];
    EXPECT_EQ(*shop->summaryAt, kRoutesStart);
    EXPECT_EQ(home["storeName"], "禾岚洗车");
    EXPECT_EQ(home["consumeAmount"], 12300);
    EXPECT_EQ(home["trend"][1], (json{{"date", "2026-03-02"}, {"cashDelta", -200}}));
    ASSERT_EQ(home["recent"].size(), 10u);
    EXPECT_EQ(home["recent"][0]["nickname"], "散客") << "no member";
    EXPECT_EQ(home["recent"][1]["nickname"], "老王");
    EXPECT_EQ(home["recent"][2]["nickname"], "散客") << "a member without a nickname";

    shop->FailWith("Store", Error::New("门店信息不存在"));
    auto r = Call("GET", "/api/mobile/home");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Body(r)["data"]["storeName"], "");
    shop->FailWith("Summary", Error::New("database is locked"));
    r = Call("GET", "/api/mobile/home");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Body(r)["errorMessage"], "数据加载失败");
    EXPECT_TRUE(Logged("手机端主页取数失败"));

    model::RechargePack on, off;
    on.ID = 1, on.Name = "充300", on.RechargeAmt = 30000, on.GiftAmt = 3000;
    off.ID = 2, off.Name = "停用", off.Enabled = false;
    shop->packs = {off, on};
    service::ConsumeItemResponse wash, wax;
    wash.ID = 4, wash.Name = "洗车", wash.NormalPrice = 1800, wash.MemberPrice = 1500, wash.ColorKey = "blue";
    wax.ID = 5, wax.Name = "打蜡", wax.Enabled = false;
    shop->items = {wash, wax};
    EXPECT_EQ(Body(Call("GET", "/api/mobile/recharge-packs"))["data"]["list"],
              json::array({{{"id", 1}, {"name", "充300"}, {"rechargeAmt", 30000}, {"giftAmt", 3000}}}));
    EXPECT_EQ(Body(Call("GET", "/api/mobile/consume-items"))["data"]["list"],
              json::array({{{"id", 4}, {"name", "洗车"}, {"normalPrice", 1800}, {"memberPrice", 1500},
                            {"colorKey", "blue"}}}));
    shop->FailWith("Packs", Error::New("x"));
    shop->FailWith("Items", Error::New("x"));
    EXPECT_EQ(Body(Call("GET", "/api/mobile/recharge-packs"))["errorMessage"], "充值套餐加载失败");
    EXPECT_EQ(Body(Call("GET", "/api/mobile/consume-items"))["errorMessage"], "消费项目加载失败");

    // A build without the catalogues and the bills.
    Bind(false);
    EXPECT_EQ(Body(Call("GET", "/api/mobile/recharge-packs"))["data"]["list"], json::array());
    EXPECT_EQ(Body(Call("GET", "/api/mobile/consume-items"))["data"]["list"], json::array());
    r = Call("POST", "/api/mobile/bills/calculate", R"({"totalAmount":100})");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Body(r)["errorMessage"], "结账服务不可用");

    // Health needs no session; the business routes do.
    r = Call("GET", "/api/mobile/health", "", std::nullopt, "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Body(r)["data"], (json{{"status", "ok"}}));
    for (const char* path : {"/api/mobile/home", "/api/mobile/members", "/api/mobile/members/12",
                             "/api/mobile/recharge-packs", "/api/mobile/consume-items"}) {
        EXPECT_EQ(Call("GET", path, "", std::nullopt, "").status, 401) << path;
    }
}

// --- kept answers ----------------------------------------------------------

TEST_F(PhoneRoutesTest, AKeyBooksOnceForOneRequestAndRefusesAnyOther) {
    const std::string body = R"({"rechargeAmt":30000})";
    const std::string path = "/api/mobile/members/12/recharge";
    shop->members[13] = shop->members[12];
    auto first = Call("POST", path, body, "key-00000001");
    ASSERT_EQ(first.status, 200) << first.body;

    const struct {
        const char* name;
        std::string method, path, body, key;
        int status;
        const char* code;  // empty: success
        size_t recharges;  // after the call
    } cases[] = {
        {"the same request", "POST", path, body, "key-00000001", 200, "", 1},
        {"another body", "POST", path, R"({"rechargeAmt":30001})", "key-00000001", 409, "IDEMPOTENCY_KEY_REUSED", 1},
        {"another member", "POST", "/api/mobile/members/13/recharge", body, "key-00000001", 409,
         "IDEMPOTENCY_KEY_REUSED", 1},
        {"another route", "POST", "/api/mobile/bills/checkout", R"({"memberId":12,"totalAmount":100})",
         "key-00000001", 409, "IDEMPOTENCY_KEY_REUSED", 1},
        {"another key", "POST", path, body, "key-00000002", 200, "", 2},
        {"no key", "POST", path, body, "", 200, "", 3},
        {"too short", "POST", path, body, "1234567", 400, "BAD_REQUEST", 3},
        {"too long", "POST", path, body, std::string(65, 'k'), 400, "BAD_REQUEST", 3},
        {"a space", "POST", path, body, "key 00000001", 400, "BAD_REQUEST", 3},
        {"64 characters", "POST", path, body, std::string(64, 'k'), 200, "", 4},
    };
    for (const auto& c : cases) {
        auto r = Call(c.method, c.path, c.body, c.key.empty() ? std::nullopt : std::optional(c.key));
        EXPECT_EQ(r.status, c.status) << c.name << " " << r.body;
        if (*c.code != '\0') {
            EXPECT_EQ(Body(r)["errorCode"], c.code) << c.name;
        }
        if (c.status == 409) {
            EXPECT_EQ(Body(r)["errorMessage"], "该请求编号已用于另一笔操作，请重新提交") << c.name;
        }
        EXPECT_EQ(shop->Recharges(), c.recharges) << c.name;
    }
    EXPECT_EQ(Call("POST", path, body, "key-00000001").body, first.body) << "the kept answer, as first written";
    EXPECT_TRUE(shop->checkedOut.empty());

    // Keys are the account's own: another phone's account books with it.
    auto other = Call("POST", path, body, "key-00000001", SessionOf(8));
    EXPECT_EQ(other.status, 200);
    EXPECT_NE(other.body, first.body);
}

TEST_F(PhoneRoutesTest, OnlyBookingsAreKeptForADayAndAtMostSoManyPerAccount) {
    const std::string path = "/api/mobile/bills/checkout";
    const std::string body = R"({"memberId":12,"items":[{"itemId":4}]})";
    const auto book = [&](const std::string& key) { return Call("POST", path, body, key); };

    // A refusal keeps nothing: once its cause is fixed, the key books.
    shop->FailWith("Checkout", service::ErrCheckoutBalanceShort);
    EXPECT_EQ(Body(book("refused-1"))["errorCode"], "BALANCE_INSUFFICIENT");
    shop->FailWith("Checkout", Error::New("database is locked"));
    EXPECT_EQ(book("refused-1").status, 500);
    shop->Heal();
    EXPECT_EQ(book("refused-1").status, 200);
    EXPECT_EQ(book("refused-1").status, 200);
    EXPECT_EQ(shop->checkedOut.size(), 1u);

    // Kept for 24 hours on the clock.
    clock.Advance(24h - 1s);
    book("refused-1");
    EXPECT_EQ(shop->checkedOut.size(), 1u);
    clock.Advance(1s);
    book("refused-1");
    EXPECT_EQ(shop->checkedOut.size(), 2u) << "expired";

    // This store keeps three per account: the oldest goes first.
    book("cap-key-2");
    book("cap-key-3");
    book("cap-key-4");
    EXPECT_EQ(shop->checkedOut.size(), 5u);
    book("cap-key-4");
    book("cap-key-2");
    EXPECT_EQ(shop->checkedOut.size(), 5u);
    book("refused-1");
    EXPECT_EQ(shop->checkedOut.size(), 6u) << "the oldest answer made room";

    ASSERT_TRUE(kept->Clear());
    book("cap-key-4");
    EXPECT_EQ(shop->checkedOut.size(), 7u) << "forgotten by Clear";
}

TEST_F(PhoneRoutesTest, RepeatsThatArriveTogetherWaitForTheFirst) {
    // The first booking is held until every repeat has arrived.
    std::mutex mu;
    std::condition_variable cv;
    int entered = 0;
    bool open = false;
    shop->gate = [&] {
        std::unique_lock lock(mu);
        ++entered;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    };
    const std::string body = R"({"memberId":12,"items":[{"itemId":4}]})";
    constexpr int kPhones = 6;
    std::vector<std::string> answers(kPhones);
    std::vector<std::thread> phones;
    for (int i = 0; i < kPhones; ++i) {
        phones.emplace_back([&, i] { answers[i] = Call("POST", "/api/mobile/bills/checkout", body, "same-key-1").body; });
    }
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return entered == 1; });
    }
    // Every repeat is inside the store, waiting for the first.
    while (kept->Waiting() < kPhones - 1) std::this_thread::yield();
    {
        std::lock_guard lock(mu);
        open = true;
    }
    cv.notify_all();
    for (auto& t : phones) t.join();
    EXPECT_EQ(entered, 1) << "booked more than once";
    EXPECT_EQ(shop->checkedOut.size(), 1u);
    EXPECT_EQ(std::set<std::string>(answers.begin(), answers.end()).size(), 1u);

    // When the first keeps nothing, a waiting repeat books itself.
    entered = 0;
    open = false;
    shop->FailWith("Checkout", service::ErrCheckoutBalanceShort);
    std::atomic<int> refusedFirst{0};
    std::thread first([&] { refusedFirst = Call("POST", "/api/mobile/bills/checkout", body, "same-key-2").status; });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return entered == 1; });
    }
    std::thread repeat([&] { Call("POST", "/api/mobile/bills/checkout", body, "same-key-2"); });
    while (kept->Waiting() < 1) std::this_thread::yield();
    {
        std::unique_lock lock(mu);
        open = true;
    }
    cv.notify_all();
    first.join();
    repeat.join();
    EXPECT_EQ(refusedFirst, 400);
    EXPECT_EQ(entered, 2) << "the repeat ran after the refusal";
}

}  // namespace
}  // namespace tellam::controller
