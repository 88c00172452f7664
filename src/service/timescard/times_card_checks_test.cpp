/*
 * Covers the settings check as a pure function and the item lookup against a migrated test
 * database. In both, inputs with several faults pin which error is reported, since callers see
 * just the first.
 */
#include "service/timescard/times_card_checks.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "service/catalogue/consume_item_service.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using model::TimesCardDuration;

// Rows with more than one fault prove the order: "week" with no uses, a negative limit and no
// price still reports the tier, and "year" with the same three reports the uses.
TEST(TimesCardConfigTest, TheFirstWrongSettingDecides) {
    struct Case {
        std::string_view duration;
        int64_t customDays, total, daily, amount;
        const Error* want;  // null: accepted
    };
    // Custom days are tried at 1 and 3650, which pass, and at 0 and 3651, which fail. The
    // "permanent" row passes with -4 because days count for custom cards alone.
    const Case cases[] = {
        {"month", 0, 10, 0, 100, nullptr},
        {"custom", 1, 10, 0, 100, nullptr},
        {"custom", 3650, 10, 0, 100, nullptr},
        {"day7", 0, 3, 5, 100, nullptr},  // a daily limit above the total is allowed
        {"permanent", -4, 1, 0, 1, nullptr},
        {"week", 0, 0, -1, 0, &ErrTimesCardDurationInvalid},
        {"", 0, 10, 0, 100, &ErrTimesCardDurationInvalid},
        {"custom", 0, 10, 0, 100, &ErrTimesCardCustomDaysRange},
        {"custom", 3651, 0, 0, 100, &ErrTimesCardCustomDaysRange},
        {"year", 0, 0, -1, 0, &ErrTimesCardTotalTimes},
        {"year", 0, 1, -1, 0, &ErrTimesCardDailyLimit},
        {"year", 0, 1, 0, 0, &ErrTimesCardAmount},
        {"year", 0, 1, 0, -100, &ErrTimesCardAmount},
    };
    for (const auto& c : cases) {
        auto st = validateTimesCardConfig(TimesCardDuration(c.duration), c.customDays, c.total, c.daily, c.amount);
        if (c.want == nullptr) {
            EXPECT_TRUE(st) << c.duration << ": " << st.error().Text();
        } else {
            // A fatal check, so error() is not read from an accepted result.
            ASSERT_FALSE(st) << c.duration;
            EXPECT_TRUE(st.error().Is(*c.want)) << c.duration << ": " << st.error().Text();
        }
    }
    // Pins the wording too, because the limits appear in it as plain text and would not follow a
    // change to the check.
    EXPECT_EQ(ErrTimesCardCustomDaysRange.Text(), "自定义天数必须在 1 - 3650 天之间");
}

class ItemSnapshotsTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Leaves repo_ null when there is no database to open it on.
        if (!Ready()) return;
        repo_ = repository::NewConsumeItemRepository(tdb_.db, base::SystemClock());
    }

    // The prices are filler; the lookup reads only the id, the name and the enabled flag.
    uint64_t Add(std::string name, bool enabled = true) {
        model::ConsumeItem item;
        item.Name = std::move(name);
        item.NormalPrice = 1000;
        item.MemberPrice = 800;
        EXPECT_TRUE(repo_->Create(item));
        // Disabling is a separate write after the create, and leaves the item live but switched
        // off.
        if (!enabled) {
            EXPECT_TRUE(repo_->SetEnabled(item.ID, false));
        }
        return item.ID;
    }

    std::shared_ptr<repository::ConsumeItemRepository> repo_;
};

TEST_P(ItemSnapshotsTest, KeptInTheOrderAskedEachLiveAndEnabled) {
    const uint64_t wash = Add("洗车");
    const uint64_t wax = Add("打蜡");
    const uint64_t off = Add("抛光", false);
    const uint64_t gone = Add("镀膜");
    // Deleted after its id was handed out, so the id is genuine but no longer finds a live item.
    ASSERT_TRUE(repo_->Delete(gone));

    // wax was added after wash but is asked for first, so this order cannot come from the ids. The
    // 0 and the second wax vanish.
    auto got = resolveItemSnapshots(*repo_, {wax, 0, wax, wash});
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(*got, (std::vector<ItemSnapshot>{{wax, "打蜡"}, {wash, "洗车"}}));
    EXPECT_TRUE(resolveItemSnapshots(*repo_, {}).value().empty());
    // Zeros alone leave nothing to look up, which gives an empty success and not a missing item.
    EXPECT_TRUE(resolveItemSnapshots(*repo_, {0, 0}).value().empty());

    struct Case {
        std::vector<uint64_t> ids;
        const Error* want;
    };
    // The last two rows hold the same two bad items in opposite order and expect different errors.
    // gone + 100 stands for an id never created.
    const Case cases[] = {
        {{wash, off}, &ErrConsumeItemDisabled},
        {{wash, gone}, &ErrConsumeItemNotFound},
        {{wash, gone + 100}, &ErrConsumeItemNotFound},
        {{off, gone}, &ErrConsumeItemDisabled},  // the first failure in the order asked
        {{gone, off}, &ErrConsumeItemNotFound},
    };
    for (const auto& c : cases) {
        auto r = resolveItemSnapshots(*repo_, c.ids);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Is(*c.want)) << r.error().Text();
    }
}

// Supplies the parameters the TEST_P above needs to run; the plain TEST is unaffected.
TL_INSTANTIATE_FOR_ENGINES(ItemSnapshotsTest);

}  // namespace
}  // namespace tellam::service
