/*
 * Checks how RechargeService::GiftItems answers, on a real migrated database, with the gift switch
 * off, on and without any config. SetUp stores one member, one recharge and one grant tied to it,
 * and the test then calls the same service while flipping the switch. What matters is the
 * difference between no list, which means the feature is off, and an empty list, which means there
 * are no gifts.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "service/recharge/recharge_service.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/recharge_list_rows.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;

// A recharge of member 13800000001 that granted two uses of "洗车".
class RechargeGiftItemsTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the rows below can't be inserted, so the set-up ends here.
        if (!Ready()) return;
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        svc_ = NewService(config_.cfg);
        member_ = testing::InsertMember(*tdb_.db, "13800000001");
        recharge_ = testing::InsertRecharge(*tdb_.db, testing::RechargeSpec().Member(member_));
        const uint64_t wash = testing::InsertItem(*tdb_.db, "洗车", 3000, 2500);
        // Granted an hour before the fake now, at 14:00, so the clock has to be set first.
        grant_ = testing::InsertGrant(*tdb_.db, member_, wash, 2, std::nullopt, clock_.Now() - 1h, recharge_);
    }

    std::shared_ptr<RechargeService> NewService(std::shared_ptr<infra::config::Config> config) {
        RechargeService::Deps d;
        d.recharges = repository::NewRechargeRepository(tdb_.db, clock_);
        // The gift service takes its copy of `config` here, before the pointer is moved into the
        // deps below; swapping the two would hand it a null one.
        d.gifts = NewGiftGrantService(repository::NewGiftGrantRepository(tdb_.db, clock_),
                                      repository::NewConsumeItemRepository(tdb_.db, clock_), config, clock_);
        d.config = std::move(config);
        return NewRechargeService(std::move(d), clock_);
    }
    void Enable(bool on) { config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, on); }

    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<RechargeService> svc_;
    uint64_t member_ = 0, recharge_ = 0, grant_ = 0;
};

TEST_P(RechargeGiftItemsTest, TheSwitchDecidesAtEveryCall) {
    auto off = svc_->GiftItems(recharge_);
    ASSERT_TRUE(off) << off.error().Text();
    EXPECT_FALSE(off->has_value()) << "switched off: no list at all";

    Enable(true);
    auto on = svc_->GiftItems(recharge_);
    ASSERT_TRUE(on) << on.error().Text();
    ASSERT_TRUE(on->has_value());
    ASSERT_EQ((*on)->size(), 1u);
    EXPECT_EQ((**on)[0].ID, grant_);
    EXPECT_EQ((**on)[0].TotalTimes, 2);

    // Id 0 gives an empty list without asking the gift service, but the optional still holds a
    // value.
    auto none = svc_->GiftItems(0);
    ASSERT_TRUE(none);
    ASSERT_TRUE(none->has_value());
    EXPECT_TRUE((*none)->empty());

    // A null config counts as switched off, even though the stored grant is still there.
    auto unconfigured = NewService(nullptr)->GiftItems(recharge_);
    ASSERT_TRUE(unconfigured);
    EXPECT_FALSE(unconfigured->has_value());
}

TL_INSTANTIATE_FOR_ENGINES(RechargeGiftItemsTest);

}  // namespace
}  // namespace tellam::service
