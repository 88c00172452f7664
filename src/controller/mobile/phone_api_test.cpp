// The phone API through the program's real services on both engines: the
// main paths of a phone at the counter, the kept answers of its bookings,
// and phones and the desktop checking one member out at once.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/gift_rows.h"
#include "testing/ledger_invariants.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/phone_stack.h"
#include "testing/recharge_rows.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

using json = nlohmann::json;

// Runs once per database engine. Each test starts with a logged-in cashier, a member with no
// balance, one item on sale and one switched off.
class PhoneAPIStackTest : public tellam::testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        // The base goes first, because the lines below build on its database.
        MigratedDatabaseTest::SetUp();
        // Without a ready database the setup stops here and `stack_` stays null.
        if (!Ready()) return;
        stack_ = std::make_unique<tellam::testing::PhoneStack>(tdb_.db, base::SystemClock(), config_.cfg);
        stack_->AddAccount("counter2", "secret12", "cashier");
        cookie_ = stack_->LogIn("counter2", "secret12");
        // With an empty cookie the requests of the tests would go out without a login.
        ASSERT_FALSE(cookie_.empty());
        wang_ = tellam::testing::InsertMember(db(), "13912345678", 0, "老王");
        // Of the two prices the second, 1500, is the one a member pays: the tests below expect two
        // washes to cost 3000.
        wash_ = tellam::testing::InsertItem(db(), "洗车", 1800, 1500);
        wax_ = tellam::testing::InsertItem(db(), "打蜡", 3000, 2500, false);
    }

    platform::sql::DB& db() { return *tdb_.db; }
    platform::http::Response Get(const std::string& path) { return stack_->Call("GET", path, "", cookie_); }
    // An empty key sends no Idempotency-Key header at all, so such a request is booked as a new
    // one.
    platform::http::Response Post(const std::string& path, const json& body, const std::string& key = "") {
        std::vector<std::pair<std::string, std::string>> headers;
        if (!key.empty()) headers.emplace_back("Idempotency-Key", key);
        return stack_->Call("POST", path, body.dump(), cookie_, std::move(headers));
    }
    static json Body(const platform::http::Response& r) { return json::parse(r.body); }
    int64_t Balance(uint64_t member) { return tellam::testing::StoredMember(db(), member).Balance; }
    // Answers the whole body, so that a test can compare a repeated answer with the first in every
    // field. A failed status is reported but does not stop the test.
    json Recharge(uint64_t member, int64_t amount, const std::string& key = "") {
        auto r = Post("/api/mobile/members/" + std::to_string(member) + "/recharge", {{"rechargeAmt", amount}}, key);
        EXPECT_EQ(r.status, 200) << r.body;
        return Body(r);
    }
    // The cart carries no price, so what a bill costs is worked out on the program's side.
    json Cart(uint64_t member, int64_t washes) {
        return {{"memberId", member}, {"items", json::array({{{"itemId", wash_}, {"quantity", washes}}})}};
    }

    // Declared before `stack_`, so it is destroyed after the stack that was built from it.
    tellam::testing::TempConfig config_;
    std::unique_ptr<tellam::testing::PhoneStack> stack_;
    std::string cookie_;
    uint64_t wang_ = 0, wash_ = 0, wax_ = 0;
};

TEST_P(PhoneAPIStackTest, APhoneFindsRechargesAndChecksOutAMember) {
    // The two nicknames differ only in the "%". A search that took "%" as a wildcard would find
    // all three members, and the total of 1 below would fail.
    const uint64_t percent = tellam::testing::InsertMember(db(), "13800000001", 0, "满100%送");
    tellam::testing::InsertMember(db(), "13800000002", 0, "满100送");

    auto found = Body(Get("/api/mobile/members?keyword=5678"))["data"];
    ASSERT_EQ(found["total"], 1) << found.dump();
    EXPECT_EQ(found["list"][0]["id"], wang_);
    // The first three and the last four digits stay readable, which is enough to match the keyword
    // 5678.
    EXPECT_EQ(found["list"][0]["phone"], "139****5678");
    EXPECT_EQ(found["list"][0]["discount"], 10000);
    // "%" is a character here, not a wildcard of the search.
    found = Body(Get("/api/mobile/members?keyword=%25"))["data"];
    ASSERT_EQ(found["total"], 1) << found.dump();
    EXPECT_EQ(found["list"][0]["id"], percent);

    const uint64_t pack = tellam::testing::InsertPack(db(), "充300送30", 30000, 3000);
    const uint64_t off = tellam::testing::InsertPack(db(), "停用套餐", 50000, 5000, false);
    EXPECT_EQ(Body(Get("/api/mobile/recharge-packs"))["data"]["list"],
              json::array({{{"id", pack}, {"name", "充300送30"}, {"rechargeAmt", 30000}, {"giftAmt", 3000}}}));
    const std::string recharge = "/api/mobile/members/" + std::to_string(wang_) + "/recharge";
    // The amount of 1 is sent against the pack on purpose. The pack wins: 30000 paid and 3000
    // given make a balance of 33000.
    auto r = Post(recharge, {{"packId", pack}, {"rechargeAmt", 1}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(Body(r)["data"]["rechargeAmt"], 30000) << "the pack's amounts, not the ones sent";
    EXPECT_EQ(Body(r)["data"]["postBalance"], 33000);
    r = Post(recharge, {{"packId", off}});
    EXPECT_EQ(Body(r)["errorMessage"], "所选充值套餐已停用，请重新选择");

    // The wax is switched off, so the wash is the one item listed.
    auto items = Body(Get("/api/mobile/consume-items"))["data"]["list"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["id"], wash_);

    // Pricing takes a bare total instead of items and books nothing: the checkout below still
    // starts from 33000, not 28000.
    auto priced = Body(Post("/api/mobile/bills/calculate", {{"memberId", wang_}, {"totalAmount", 5000}}))["data"];
    EXPECT_EQ(priced["totalAmount"], 5000);
    EXPECT_EQ(priced["paidAmount"], 5000);
    EXPECT_EQ(priced["balancePay"], 5000);

    // Two washes at 1500 are 3000, which leaves 33000 - 3000 = 30000.
    r = Post("/api/mobile/bills/checkout", Cart(wang_, 2));
    ASSERT_EQ(r.status, 200) << r.body;
    const json bill = Body(r)["data"];
    EXPECT_EQ(bill["memberNickname"], "老王");
    EXPECT_EQ(bill["balancePay"], 3000);
    EXPECT_EQ(bill["postBalance"], 30000);
    EXPECT_EQ(bill["items"], json::array({{{"itemName", "洗车"}, {"unitPrice", 1500}, {"quantity", 2}, {"giftTimes", 0}}}));
    EXPECT_EQ(Balance(wang_), 30000);

    // Counted before the refusals, so that a bill left behind by one of them shows up below.
    const int64_t bills = tellam::testing::CountRows(db(), "bills");
    const struct {
        const char* name;
        json body;
        const char* code;
    } refused[] = {
        {"an item switched off", {{"memberId", wang_}, {"items", json::array({{{"itemId", wax_}}})}},
         "CONSUME_ITEM_UNAVAILABLE"},
        {"more than the balance", Cart(wang_, 21), "BALANCE_INSUFFICIENT"},
        {"a walk-in paying less than the price", {{"items", json::array({{{"itemId", wash_}}})}, {"cashPay", 1000}},
         "VALIDATION_FAILED"},
        {"a member gone", Cart(wang_ + 100, 1), "MEMBER_NOT_FOUND"},
    };
    // The balance is 30000, so 21 washes at 1500, 31500 in all, are one too many. The walk-in
    // names no member and pays 1000 for a wash that costs more.
    for (const auto& c : refused) {
        auto a = Post("/api/mobile/bills/checkout", c.body);
        EXPECT_EQ(Body(a)["errorCode"], c.code) << c.name << " " << a.body;
    }
    EXPECT_EQ(tellam::testing::CountRows(db(), "bills"), bills);
    EXPECT_EQ(Balance(wang_), 30000);

    // One bill of 3000 is counted: neither the pricing nor the four refusals appear in the day's
    // figures.
    auto home = Body(Get("/api/mobile/home"))["data"];
    EXPECT_EQ(home["billCount"], 1);
    EXPECT_EQ(home["balancePayAmount"], 3000);
    EXPECT_EQ(home["trend"].size(), 7u);
    ASSERT_FALSE(home["recent"].empty());
    EXPECT_EQ(home["recent"][0]["nickname"], "老王");

    // This member never had a booking, so the ledger must still add up once it is gone.
    tellam::testing::DeleteMember(db(), percent);
    EXPECT_EQ(Get("/api/mobile/members/" + std::to_string(percent)).status, 404);
    tellam::testing::CheckLedgerInvariants(db());
}

TEST_P(PhoneAPIStackTest, ARechargeSentThriceWithOneKeyBooksOnce) {
    const json first = Recharge(wang_, 30000, "recharge-key-1");
    // Equal bodies mean the repeat got the kept answer. A second booking would have shown a
    // balance of 60000.
    EXPECT_EQ(Recharge(wang_, 30000, "recharge-key-1"), first);
    EXPECT_EQ(Recharge(wang_, 30000, "recharge-key-1"), first);
    EXPECT_EQ(tellam::testing::CountRows(db(), "recharges"), 1);
    EXPECT_EQ(Balance(wang_), 30000);

    const uint64_t other = tellam::testing::InsertMember(db(), "13800000009", 0, "小李");
    // A key belongs to the request it first came with. Sent with another route and member it is a
    // conflict, not a repeat.
    auto reused = Post("/api/mobile/bills/checkout", Cart(other, 1), "recharge-key-1");
    EXPECT_EQ(reused.status, 409);
    EXPECT_EQ(Body(reused)["errorCode"], "IDEMPOTENCY_KEY_REUSED");

    // A refused checkout books and keeps nothing; after a top-up its retry books once.
    auto shortBy = Post("/api/mobile/bills/checkout", Cart(wang_, 21), "checkout-key-1");
    EXPECT_EQ(Body(shortBy)["errorCode"], "BALANCE_INSUFFICIENT");
    EXPECT_EQ(tellam::testing::CountRows(db(), "bills"), 0);
    EXPECT_EQ(Balance(wang_), 30000);
    // Sent without a key, so it books in its own right and lifts the balance from 30000 to 40000.
    Recharge(wang_, 10000);
    auto booked = Post("/api/mobile/bills/checkout", Cart(wang_, 21), "checkout-key-1");
    ASSERT_EQ(booked.status, 200) << booked.body;
    EXPECT_EQ(Post("/api/mobile/bills/checkout", Cart(wang_, 21), "checkout-key-1").body, booked.body);
    EXPECT_EQ(tellam::testing::CountRows(db(), "bills"), 1);
    // 40000 - 31500 leaves 8500. The repeat above took nothing more.
    EXPECT_EQ(Balance(wang_), 40000 - 21 * 1500);
    tellam::testing::CheckLedgerInvariants(db());
}

TEST_P(PhoneAPIStackTest, PhonesAndTheDesktopCheckingOneMemberOutAddUp) {
    // Eight threads make 40 attempts on a balance that pays for 20, so half of them have to be
    // refused.
    constexpr int kAffordable = 20, kThreads = 4, kEach = 5;
    Recharge(wang_, kAffordable * 1500);
    std::atomic<int> phoneBooked{0}, desktopBooked{0}, unexpected{0};
    std::vector<std::thread> tills;
    for (int t = 0; t < kThreads; ++t) {
        // The threads only count outcomes in atomics; the checks wait until all have been joined.
        tills.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                auto r = Post("/api/mobile/bills/checkout", Cart(wang_, 1));
                if (r.status == 200) ++phoneBooked;
                else if (json::parse(r.body)["errorCode"] != "BALANCE_INSUFFICIENT") ++unexpected;
            }
        });
        // The desktop side calls the bill service directly, past the HTTP route, its cookie and
        // its login.
        tills.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                service::BillCheckoutRequest in;
                in.MemberID = wang_;
                in.Items = {{wash_, 1, std::nullopt}};
                auto b = stack_->bills->Checkout(in, 1);
                if (b) ++desktopBooked;
                else if (!b.error().Is(service::ErrCheckoutBalanceShort)) ++unexpected;
            }
        });
    }
    for (auto& t : tills) t.join();
    // Any refusal other than a short balance lands here, such as an error from two bookings
    // colliding.
    EXPECT_EQ(unexpected, 0);
    // How the 20 split between phones and desktop is left to chance; only the sum is fixed.
    EXPECT_EQ(phoneBooked + desktopBooked, kAffordable);
    EXPECT_EQ(Balance(wang_), 0);
    EXPECT_EQ(tellam::testing::CountRows(db(), "bills"), kAffordable);
    tellam::testing::CheckLedgerInvariants(db());
}

// Without this the TEST_P bodies above would have no engine to run on.
TL_INSTANTIATE_FOR_ENGINES(PhoneAPIStackTest);

}  // namespace
}  // namespace tellam::controller
