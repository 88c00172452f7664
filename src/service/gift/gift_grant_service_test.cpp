/*
 * Runs the gift service against a migrated database, with real repositories and a clock set by
 * hand. The tests cover the switch and the order of usable grants, the merging of recharge lines,
 * and the rule that decides the error for each kind of bad line. Error cases compare the message
 * text, so rewording a message in the service header breaks them.
 */
#include "service/gift/gift_grant_service.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using namespace std::chrono_literals;
using repository::GiftGrantCreateInput;

// Gives each test one member, two enabled items and the switch on. The service shares config_ with
// the fixture, so a later Enable call takes effect without building it again.
class GiftGrantServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the setup ends here, before tdb_.db is used.
        if (!Ready()) return;
        // Set to the afternoon, so that a date equal to today lies before the current moment and
        // still has to be accepted.
        clock_.Set(LocalMidnight(2026, 3, 10) + 15h);
        items_ = repository::NewConsumeItemRepository(tdb_.db, clock_);
        gifts_ = NewGiftGrantService(repository::NewGiftGrantRepository(tdb_.db, clock_), items_, config_.cfg, clock_);
        member_ = testing::InsertMember(*tdb_.db, "13800000001");
        wash_ = testing::InsertItem(*tdb_.db, "洗车", 3000, 2500);
        wax_ = testing::InsertItem(*tdb_.db, "打蜡", 5000, 4000);
        Enable(true);
    }
    void Enable(bool on) { config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, on); }

    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<GiftGrantService> gifts_;
    uint64_t member_ = 0, wash_ = 0, wax_ = 0;
};

TEST_P(GiftGrantServiceTest, TheSwitchIsReadAtEveryCallAndAWalkInHasNoGrants) {
    const TimePoint t0 = LocalMidnight(2026, 1, 1);
    // The permanent grant is inserted first and created an hour earlier, so neither insertion nor
    // creation order could put the dated one in front.
    const uint64_t permanent = testing::InsertGrant(*tdb_.db, member_, wash_, 2, std::nullopt, t0);
    const uint64_t dated = testing::InsertGrant(*tdb_.db, member_, wash_, 2, LocalMidnight(2026, 5, 1), t0 + 1h);

    Enable(false);
    auto off = gifts_->Available(member_);
    ASSERT_TRUE(off);
    EXPECT_TRUE(off->Items.empty());

    Enable(true);
    auto on = gifts_->Available(member_);
    ASSERT_TRUE(on);
    ASSERT_EQ(on->Items.size(), 2u);
    // The grant with an expiry date comes first; the permanent one is kept for last.
    EXPECT_EQ(on->Items[0].GrantID, dated);
    EXPECT_EQ(on->Items[1].GrantID, permanent);

    auto walkIn = gifts_->AvailableForMember(0);
    ASSERT_TRUE(walkIn);
    EXPECT_TRUE(walkIn->empty());
    auto noRecharge = gifts_->ListByRechargeID(0);
    ASSERT_TRUE(noRecharge);
    EXPECT_TRUE(noRecharge->empty());
}

TEST_P(GiftGrantServiceTest, RechargeLinesMergeByItemAndExpiryInTheOrderOfTheirFirstLines) {
    // Lines one and three share item and expiry and merge to 3 + 2 = 5 uses in first place. The
    // fourth line has the same item but a date, so it becomes a third grant.
    auto got =
        gifts_->resolveRechargeGifts(member_, {{wash_, 3, ""}, {wax_, 1, ""}, {wash_, 2, ""}, {wash_, 4, "2026-04-10"}});
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(*got, (std::vector<GiftGrantCreateInput>{{wash_, "洗车", 5, std::nullopt},
                                                        {wax_, "打蜡", 1, std::nullopt},
                                                        {wash_, "洗车", 4, LocalMidnight(2026, 4, 10)}}));
    auto none = gifts_->resolveRechargeGifts(member_, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_P(GiftGrantServiceTest, RechargeLinesAreCheckedInTheirOrder) {
    const uint64_t disabled = testing::InsertItem(*tdb_.db, "停用", 100, 100, false);
    // Inserted enabled and then soft-deleted, so the item lookup misses it and the error is "not
    // found" rather than "disabled".
    const uint64_t deleted = testing::InsertItem(*tdb_.db, "删除", 100, 100);
    ASSERT_TRUE(model::SoftDeleteByID<model::ConsumeItem>(*tdb_.db, deleted, base::SystemClock().Now()));
    struct Case {
        const char* name;
        uint64_t member;
        std::vector<GiftItemInput> lines;
        std::string want;  // empty: accepted
    };
    // One line over the limit of 50. The uses add up to only 51, so the line count is the sole
    // rule broken.
    std::vector<GiftItemInput> fiftyOne(51, GiftItemInput{wash_, 1, ""});
    // The first two cases probe the sum over two expiry dates: 500 + 499 = 999 passes, 500 + 500 =
    // 1000 fails. Item id 0 shares the message of the range of uses because both are tested in one
    // condition.
    const Case cases[] = {
        {"999 uses of one item", member_, {{wash_, 500, ""}, {wash_, 499, "2026-03-10"}}, ""},
        {"1000 uses of one item", member_, {{wash_, 500, ""}, {wash_, 500, "2026-03-10"}}, "赠送次数必须为 1 到 999"},
        {"a line of 0", member_, {{wash_, 0, ""}}, "赠送次数必须为 1 到 999"},
        {"a line of 1000", member_, {{wash_, 1000, ""}}, "赠送次数必须为 1 到 999"},
        {"item 0", member_, {{0, 1, ""}}, "赠送次数必须为 1 到 999"},
        {"expiring today", member_, {{wash_, 1, "2026-03-10"}}, ""},
        {"expiring yesterday", member_, {{wash_, 1, "2026-03-09"}}, "赠送到期日不能早于今天"},
        // A date the page's format rule lets through but no calendar has.
        {"a day that does not exist", member_, {{wash_, 1, ""}, {wax_, 1, "2026-02-30"}}, "赠送到期日格式不正确"},
        {"a date in another format", member_, {{wash_, 1, "10.04.2026"}}, "赠送到期日格式不正确"},
        {"a disabled item", member_, {{wash_, 1, ""}, {disabled, 1, ""}}, "赠送项目已停用"},
        {"a deleted item", member_, {{deleted, 1, ""}}, "赠送项目不存在"},
        {"a walk-in customer", 0, {{wash_, 1, ""}}, "会员不存在"},
        {"51 lines", member_, fiftyOne, "单笔充值赠送项目数量超出上限"},
    };
    for (const auto& c : cases) {
        auto got = gifts_->resolveRechargeGifts(c.member, c.lines);
        if (c.want.empty()) {
            EXPECT_TRUE(got) << c.name << ": " << got.error().Text();
        } else {
            // An assertion, since reading the error below needs a failed result.
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().Text(), c.want) << c.name;
        }
    }

    // The line used here is valid, so the switch alone causes the refusal.
    Enable(false);
    auto off = gifts_->resolveRechargeGifts(member_, {{wash_, 1, ""}});
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error().Text(), "赠送服务项目功能未启用");
    EXPECT_TRUE(gifts_->resolveRechargeGifts(member_, {})) << "a recharge without gift lines needs no switch";
}

TL_INSTANTIATE_FOR_ENGINES(GiftGrantServiceTest);

}  // namespace
}  // namespace tellam::service
