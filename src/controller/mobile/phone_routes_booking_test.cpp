// The phone API's business routes over fake services: how each failure of a
// service reaches the phone, the checks of queries, paths and bodies, the
// masking of contact data and the kept answers of the money routes.
#include "controller/mobile/testing/phone_routes_fixture.h"

namespace tellam::controller {
namespace {

// The same fixture under a suite name of its own: a fixture class is one
// per suite across the program.
class PhoneBookingRoutesTest : public PhoneRoutesTest {};

// Refused bodies come first and must leave the shop empty, so the later at(0) lookups find the
// accepted bookings. Calls that name no session run as account 7.
TEST_F(PhoneBookingRoutesTest, BodiesAreCheckedInTheirOrderAndBookedAsThePhonesAccount) {
    // The missing amount comes before the record's own rules.
    auto r = Call("POST", "/api/mobile/members/12/recharge", R"({"remark":")" + std::string(300, 'x') + R"("})");
    // This body breaks two rules, with no amount and a remark over 255. Comparing the whole error
    // list shows that only the amount is reported.
    EXPECT_EQ(Body(r)["errors"], Fields("rechargeAmt", "请填写充值金额"));
    r = Call("POST", "/api/mobile/members/12/recharge", R"({"rechargeAmt":100,"payChannel":"paypal"})");
    EXPECT_EQ(Body(r)["errors"][0]["field"], "payChannel");
    EXPECT_EQ(Call("POST", "/api/mobile/members/12/recharge", "[").status, 400);

    // The empty cart comes after them.
    r = Call("POST", "/api/mobile/bills/calculate", R"({"reductionAmt":-1})");
    // Two things are wrong again, a negative reduction and an empty cart, and the schema's finding
    // wins.
    EXPECT_EQ(Body(r)["errors"][0]["field"], "reductionAmt");
    r = Call("POST", "/api/mobile/bills/checkout", R"({"items":[]})");
    EXPECT_EQ(Body(r)["errors"], Fields("totalAmount", "请添加消费项目或填写应付金额"));
    r = Call("POST", "/api/mobile/bills/checkout", R"({"items":[{"itemId":0}]})");
    // The required rule refuses 0, and the field path carries the line's index, so the phone can
    // tell which row is meant.
    EXPECT_EQ(Body(r)["errors"][0]["field"], "items[0].itemId");
    EXPECT_TRUE(shop->recharged.empty());
    EXPECT_TRUE(shop->checkedOut.empty());

    // The body also names another member, staff and gift lines. Keys that the request record does
    // not have are ignored rather than refused, so the call still gives 200.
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

    // The first line sends giftTimes 0, which must not reach the service as a choice of no gifts;
    // the second leaves out its quantity, which must arrive as 0.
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

TEST_F(PhoneBookingRoutesTest, HomeCopiesTheDayAndListsWhatIsSwitchedOn) {
    shop->day.ConsumeAmount = 12300;
    shop->day.BillCount = 4;
    shop->day.Trend = {{"2026-03-01", 500}, {"2026-03-02", -200}};
    // The feed cycles through three kinds: no member at 0, 3, 6 and 9, member 5 with a nickname at
    // 1, 4 and so on, and member 5 without one at 2, 5 and so on. Twelve go in so that the limit
    // of ten shows below.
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

    // A failing store lookup costs only the name and the page still loads, while a failing summary
    // fails the whole page.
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
    // The disabled pack stands first, so returning the unfiltered list or just its first entry
    // would not pass.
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
    // An absent catalogue gives an empty array with no error, while pricing without a bill service
    // gives the 500 of ErrNoBillSource.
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

TEST_F(PhoneBookingRoutesTest, AKeyBooksOnceForOneRequestAndRefusesAnyOther) {
    const std::string body = R"({"rechargeAmt":30000})";
    const std::string path = "/api/mobile/members/12/recharge";
    // Member 13 exists and could be recharged, so the 409 in the "another member" row can come
    // only from the key.
    shop->members[13] = shop->members[12];
    auto first = Call("POST", path, body, "key-00000001");
    ASSERT_EQ(first.status, 200) << first.body;

    // The rows run in order against one shop, and recharges is the running total after each,
    // starting from the 1 booked above. The three keys that succeed also fill this store's limit
    // of three per account: one more successful key in the table would push out key-00000001,
    // which is asked for again after the loop.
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
        // An empty key stands for sending no header at all, not for an empty header.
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
    // Also shows that the refused uses of this key did not overwrite its answer.
    EXPECT_EQ(Call("POST", path, body, "key-00000001").body, first.body) << "the kept answer, as first written";
    EXPECT_TRUE(shop->checkedOut.empty());

    // Keys are the account's own: another phone's account books with it.
    auto other = Call("POST", path, body, "key-00000001", SessionOf(8));
    EXPECT_EQ(other.status, 200);
    EXPECT_NE(other.body, first.body);
}

// Takes one account's keys through refusal, expiry, eviction and Clear. The count of stored
// checkouts is the measure throughout, so each step depends on those before it.
TEST_F(PhoneBookingRoutesTest, OnlyBookingsAreKeptForADayAndAtMostSoManyPerAccount) {
    const std::string path = "/api/mobile/bills/checkout";
    const std::string body = R"({"memberId":12,"items":[{"itemId":4}]})";
    // Path and body stay the same, so a repeated key is a true repeat and not a 409.
    const auto book = [&](const std::string& key) { return Call("POST", path, body, key); };

    // A refusal keeps nothing: once its cause is fixed, the key books.
    shop->FailWith("Checkout", service::ErrCheckoutBalanceShort);
    EXPECT_EQ(Body(book("refused-1"))["errorCode"], "BALANCE_INSUFFICIENT");
    shop->FailWith("Checkout", Error::New("database is locked"));
    EXPECT_EQ(book("refused-1").status, 500);
    shop->Heal();
    EXPECT_EQ(book("refused-1").status, 200);
    EXPECT_EQ(book("refused-1").status, 200);
    // Two refusals and two successes leave one checkout: the second 200 is the kept answer.
    EXPECT_EQ(shop->checkedOut.size(), 1u);

    // Kept for 24 hours on the clock.
    clock.Advance(24h - 1s);
    // One second short of the day the answer still holds. Asking for it does not extend its life,
    // since a second later it has expired.
    book("refused-1");
    EXPECT_EQ(shop->checkedOut.size(), 1u);
    clock.Advance(1s);
    book("refused-1");
    EXPECT_EQ(shop->checkedOut.size(), 2u) << "expired";

    // This store keeps three per account: the oldest goes first.
    book("cap-key-2");
    book("cap-key-3");
    book("cap-key-4");
    // Two from before plus three new ones. The renewed refused-1 fills the three places together
    // with cap-key-2 and cap-key-3, so cap-key-4 pushes refused-1 out.
    EXPECT_EQ(shop->checkedOut.size(), 5u);
    book("cap-key-4");
    book("cap-key-2");
    EXPECT_EQ(shop->checkedOut.size(), 5u);
    book("refused-1");
    EXPECT_EQ(shop->checkedOut.size(), 6u) << "the oldest answer made room";

    // refused-1 has just taken the place of cap-key-2, so cap-key-4 was still kept and its new
    // booking can only be due to Clear.
    ASSERT_TRUE(kept->Clear());
    book("cap-key-4");
    EXPECT_EQ(shop->checkedOut.size(), 7u) << "forgotten by Clear";
}

TEST_F(PhoneBookingRoutesTest, RepeatsThatArriveTogetherWaitForTheFirst) {
    // The first booking is held until every repeat has arrived.
    std::mutex mu;
    // Serves both directions: the gate tells the test that a booking has entered, and the test
    // tells the gate to open. mu guards entered and open while the threads run.
    std::condition_variable cv;
    int entered = 0;
    bool open = false;
    shop->gate = [&] {
        std::unique_lock lock(mu);
        ++entered;
        cv.notify_all();
        // The predicate lets a booking pass at once when the gate is already open, which the
        // repeat at the end of this test relies on.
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
        // While one booking is held in the gate no answer exists yet, so the five other calls
        // cannot be served a kept one.
        cv.wait(lock, [&] { return entered == 1; });
    }
    // Every repeat is inside the store, waiting for the first.
    while (kept->Waiting() < kPhones - 1) std::this_thread::yield();
    {
        // open changes under the mutex; otherwise a booking between its check and its sleep could
        // miss the notify and hang.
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
    // The gate counts the call before this failure is returned, so entered reaches 1 although
    // nothing gets booked.
    shop->FailWith("Checkout", service::ErrCheckoutBalanceShort);
    std::atomic<int> refusedFirst{0};
    std::thread first([&] { refusedFirst = Call("POST", "/api/mobile/bills/checkout", body, "same-key-2").status; });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return entered == 1; });
    }
    // Started only once the first call is held in the gate, so which of the two comes first is
    // certain.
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
