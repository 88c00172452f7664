/*
 * Checks what the settings getters return for a configuration store kept in a temporary directory.
 * An untouched store must give the defaults, and stored values that are out of range or not
 * numbers must come back usable. The tests write through Set and read through the getters on the
 * same store, so the correction is seen at reading time. Speech is also tried without a store, and
 * the helpers under the getters are called directly.
 */
#include "infra/config/settings.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::infra::config {
namespace {

// The store's file lies inside `dir`, so callers declare the directory first: locals are destroyed
// in reverse order, and the store handle goes before the directory does.
std::shared_ptr<Config> Fresh(const testing::TempDir& dir) {
    auto cfg = Config::Open(dir.path() / "config.yaml");
    EXPECT_TRUE(cfg);
    return *cfg;
}

TEST(Settings, DefaultsGiveTheDocumentedValues) {
    testing::TempDir dir;
    auto cfg = Fresh(dir);
    EXPECT_EQ(AftersaleCancelWindow(*cfg), std::chrono::hours(24));
    EXPECT_EQ(AftersaleRefundWindow(*cfg), std::chrono::hours(48));
    EXPECT_TRUE(TimesCardReminderEnabled(*cfg));
    EXPECT_EQ(TimesCardReminderAdvanceDays(*cfg), 7);
    auto s = Speech(cfg.get());
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.Rate, 0);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_TRUE(s.OnRecharge);
    EXPECT_TRUE(s.OnCheckout);
}

TEST(Settings, GettersBringStoredValuesIntoRange) {
    struct Case {
        const char* key;
        Config::Value value;
        // A plain function pointer, so a lambda used here must capture nothing.
        int64_t (*getter)(const Config&);
        int64_t want;
    };
    auto rate = [](const Config& c) -> int64_t { return Speech(&c).Rate; };
    auto volume = [](const Config& c) -> int64_t { return Speech(&c).Volume; };
    // Two policies meet in this table. An hour window outside 1 to 720 falls back to its default,
    // so 721 gives 24 and not 720. Rate, volume and advance days move to the nearest bound, so a
    // rate of 15 gives 10. Text that reads as a number counts as one.
    const std::vector<Case> cases = {
        {"aftersale.cancelWindowHours", int64_t{0}, AftersaleCancelWindowHours, 24},
        {"aftersale.cancelWindowHours", int64_t{721}, AftersaleCancelWindowHours, 24},
        {"aftersale.cancelWindowHours", std::string("soon"), AftersaleCancelWindowHours, 24},
        {"aftersale.cancelWindowHours", int64_t{-3}, AftersaleCancelWindowHours, 24},
        {"aftersale.cancelWindowHours", int64_t{720}, AftersaleCancelWindowHours, 720},
        {"aftersale.cancelWindowHours", int64_t{1}, AftersaleCancelWindowHours, 1},
        {"aftersale.refundWindowHours", int64_t{0}, AftersaleRefundWindowHours, 48},
        {"aftersale.refundWindowHours", std::string("72"), AftersaleRefundWindowHours, 72},
        {"speech.rate", int64_t{15}, rate, 10},
        {"speech.rate", int64_t{-11}, rate, -10},
        {"speech.rate", int64_t{-3}, rate, -3},
        {"speech.volume", int64_t{150}, volume, 100},
        {"speech.volume", int64_t{-5}, volume, 0},
        {"reminder.timesCard.advanceDays", int64_t{400}, TimesCardReminderAdvanceDays, 365},
        {"reminder.timesCard.advanceDays", int64_t{-1}, TimesCardReminderAdvanceDays, 0},
        {"reminder.timesCard.advanceDays", int64_t{365}, TimesCardReminderAdvanceDays, 365},
    };
    testing::TempDir dir;
    auto cfg = Fresh(dir);
    for (const auto& c : cases) {
        cfg->Set(c.key, c.value);
        EXPECT_EQ(c.getter(*cfg), c.want) << c.key;
    }
}

TEST(Settings, SpeechTrimsTheVoiceAndWorksWithoutAStore) {
    testing::TempDir dir;
    auto cfg = Fresh(dir);
    cfg->Set("speech.voice", std::string("  cmn-latn-pinyin\t"));
    EXPECT_EQ(Speech(cfg.get()).VoiceID, "cmn-latn-pinyin");
    // No store differs from an empty one: the recharge and checkout announcements are off here but
    // on by default, while the volume is 100 in both.
    auto none = Speech(nullptr);
    EXPECT_EQ(none.Volume, 100);
    EXPECT_FALSE(none.Enabled || none.OnRecharge || none.OnCheckout);
    EXPECT_EQ(none.Rate, 0);
    EXPECT_TRUE(none.VoiceID.empty());
}

TEST(Settings, ClampAndNormalizers) {
    EXPECT_EQ(ClampInt(5, 0, 10), 5);
    EXPECT_EQ(ClampInt(-1, 0, 10), 0);
    EXPECT_EQ(ClampInt(11, 0, 10), 10);
    // The fallback of 36 is neither window's own default, so the result must come from the
    // argument.
    EXPECT_EQ(NormalizeAftersaleWindowHours(0, 36), 36);
    EXPECT_EQ(NormalizeAftersaleWindowHours(720, 36), 720);
    EXPECT_EQ(NormalizeTimesCardAdvanceDays(400), 365);
}

}  // namespace
}  // namespace tellam::infra::config
