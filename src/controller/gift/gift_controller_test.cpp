/*
 * Runs the gift answer on SQLite and MySQL through the controller, the grant service and its
 * repositories, with rows inserted straight into the database. A fake clock fixes the day that
 * expiry is judged against, and the config switch is flipped between calls. The same member is
 * asked for without a login, as a cashier, and with the switch off.
 */
#include "controller/gift/gift_controller.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "platform/shell/service_table.h"
#include "testing/controller_stack.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;

class GiftControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        if (!stack_.Open(GetParam())) {
            // An engine with a skip reason skips the test; one that does not open and gives no
            // reason fails it, so a missing database is not passed over in silence.
            if (!stack_.tdb.skipReason.empty()) GTEST_SKIP() << stack_.tdb.skipReason;
            FAIL() << "no database";
        }
        // 10 March lies between the grant's creation on 1 March and its expiry on 31 March, which
        // is why "expired" must read false below.
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 10h);
        auto items = repository::NewConsumeItemRepository(stack_.tdb.db, clock_);
        gifts_ = NewGiftController(service::NewGiftGrantService(repository::NewGiftGrantRepository(stack_.tdb.db, clock_),
                                                                items, config_.cfg, clock_),
                                   stack_.guard);
        member_ = testing::InsertMember(*stack_.tdb.db, "13800000031");
        item_ = testing::InsertItem(*stack_.tdb.db, "洗车", 3000, 2500);
    }

    base::FakeClock clock_;
    testing::TempConfig config_;
    testing::ControllerStack stack_;
    std::shared_ptr<GiftController> gifts_;
    uint64_t member_ = 0, item_ = 0;
};

TEST_P(GiftControllerTest, AvailableNeedsALoginAndAnswersTheGrantsAsThePagesReadThem) {
    const auto expire = model::LocalMidnight(2026, 3, 31);
    const uint64_t grant = testing::InsertGrant(*stack_.tdb.db, member_, item_, 5, expire,
                                                model::LocalMidnight(2026, 3, 1), 9);
    // A bill spends two of the five uses, so the answer must show 2 used and 5 - 2 = 3 remaining.
    testing::InsertBillSpending(*stack_.tdb.db, member_, grant, item_, 2);
    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
    EXPECT_EQ(gifts_->Available(member_).error().Text(), "未登录");

    stack_.LogIn(stack_.AddAccount("cashier1", "cashier"));
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindGift(gifts_)));
    // Called by name with JSON arguments, so the checks below see the keys and types a page gets.
    auto call = [&] { return table.Call("Gift", "Available", nlohmann::json::array({member_}), {}, nullptr); };
    auto answer = call();
    ASSERT_TRUE(answer) << answer.error().message;
    ASSERT_EQ((*answer)["items"].size(), 1u);
    const nlohmann::json& g = (*answer)["items"][0];
    EXPECT_EQ(g["grantId"], grant);
    EXPECT_EQ(g["rechargeId"], 9);
    EXPECT_EQ(g["itemId"], item_);
    // Not "洗车", the name of the item inserted in SetUp: the answer does not take the name from the
    // item row.
    EXPECT_EQ(g["itemName"], "赠送项目");
    EXPECT_EQ(g["totalTimes"], 5);
    EXPECT_EQ(g["usedTimes"], 2);
    EXPECT_EQ(g["remainingTimes"], 3);
    EXPECT_EQ(g["itemAvailable"], true);
    EXPECT_EQ(g["expired"], false);
    EXPECT_EQ(g["status"], "normal");
    EXPECT_TRUE(g["expireDate"].is_string());
    EXPECT_TRUE(g["createdAt"].is_string());

    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, false);
    auto off = call();
    ASSERT_TRUE(off);
    // Switched off, the call still succeeds and "items" is an empty array, though the grant is
    // still stored.
    EXPECT_EQ(*off, (nlohmann::json{{"items", nlohmann::json::array()}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, GiftControllerTest,
                         ::testing::Values(testing::Engine::SQLite, testing::Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });

}  // namespace
}  // namespace tellam::controller
