/*
 * Checks the rules for commission presets through the service, on a real migrated database. The
 * cases cover the range of each type, the listing order, uniqueness and the limit per type,
 * updates, deletion and competing creates. Most of them add presets with the fixture's helpers,
 * make one call and then compare the error's identity or the listed rows. Rows stay in place
 * within a test, so later steps depend on what earlier ones stored.
 */
#include "service/staff/commission_preset_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/migrated_database.h"
#include "testing/name_race.h"

namespace tellam::service {
namespace {

using model::CommissionPresetType;

const CommissionPresetType kFixed{CommissionPresetType::kFixed};
const CommissionPresetType kRatio{CommissionPresetType::kRatio};

class CommissionPresetServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database presets_ stays null.
        if (!Ready()) return;
        presets_ = NewCommissionPresetService(repository::NewCommissionPresetRepository(tdb_.db, base::SystemClock()));
    }

    // Returns 0 when the create is refused, after recording the failure. The error is read only in
    // that case, since gtest evaluates the streamed text just on failure.
    uint64_t Add(const CommissionPresetType& type, int64_t value) {
        auto p = presets_->Create({type, value});
        EXPECT_TRUE(p) << p.error().Text();
        return p ? p->ID : 0;
    }

    // (type, value) of every preset as listed.
    std::vector<std::pair<std::string, int64_t>> Listed() {
        auto list = presets_->List();
        EXPECT_TRUE(list) << list.error().Text();
        std::vector<std::pair<std::string, int64_t>> out;
        // A failed listing is reported above and then yields an empty vector, so the caller's
        // comparison still runs.
        if (list)
            for (const auto& p : *list) out.emplace_back(p.Type.str(), p.Value);
        return out;
    }

    std::shared_ptr<CommissionPresetService> presets_;
};

// Tries both sides of the bounds: 1 and 10000000 fen, 1 and 10000 basis points are accepted, one
// step beyond the upper bounds is not. Accepted rows stay stored, so a new accepted case needs a
// value its type doesn't have yet, or it is refused as a repeat.
TEST_P(CommissionPresetServiceTest, RangesByType) {
    struct Case {
        const char* type;
        int64_t value;
        const Error* refusal;  // null: accepted
    };
    for (const Case& c : {Case{"fixed", 1, nullptr}, Case{"fixed", 10000000, nullptr},
                          Case{"fixed", 10000001, &ErrFixedPresetRange}, Case{"fixed", 0, &ErrFixedPresetRange},
                          Case{"fixed", -5, &ErrFixedPresetRange}, Case{"ratio", 1, nullptr},
                          Case{"ratio", 10000, nullptr}, Case{"ratio", 10001, &ErrRatioPresetRange},
                          Case{"ratio", -1, &ErrRatioPresetRange}, Case{"percent", 10, &ErrCommissionPresetTypeInvalid},
                          Case{"", 10, &ErrCommissionPresetTypeInvalid}}) {
        auto p = presets_->Create({CommissionPresetType(c.type), c.value});
        if (c.refusal == nullptr) {
            EXPECT_TRUE(p) << c.type << " " << c.value << ": " << p.error().Text();
        } else {
            ASSERT_FALSE(p) << c.type << " " << c.value;
            EXPECT_TRUE(p.error().Is(*c.refusal)) << c.type << " " << c.value << ": " << p.error().Text();
        }
    }
}

// The presets are added with types and values mixed, so an order by insertion or by value alone
// would fail.
TEST_P(CommissionPresetServiceTest, ListsFixedBeforeRatiosEachByValue) {
    Add(kRatio, 500);
    Add(kFixed, 2000);
    Add(kRatio, 100);
    Add(kFixed, 500);
    EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, int64_t>>{
                            {"fixed", 500}, {"fixed", 2000}, {"ratio", 100}, {"ratio", 500}}));
    // Asks the repository directly for one type, which the service doesn't offer; the rows must
    // come by value there too.
    auto ratios = repository::NewCommissionPresetRepository(tdb_.db, base::SystemClock())->ListByType(kRatio);
    ASSERT_TRUE(ratios);
    ASSERT_EQ(ratios->size(), 2u);
    EXPECT_EQ((*ratios)[0].Value, 100);
}

TEST_P(CommissionPresetServiceTest, TheSameValueOncePerTypeAndTwentyPerType) {
    Add(kFixed, 1000);
    auto again = presets_->Create({kFixed, 1000});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().SameIdentity(ErrCommissionPresetExists));
    Add(kRatio, 1000);  // the same number under the other type

    // With the 1000 already stored, the 19 values from 1 to 19 fill the type to exactly 20.
    for (int64_t v = 1; v < 20; ++v) Add(kFixed, v);
    // 5000 is in range and not yet stored, so the limit is the one rule left to refuse it.
    auto over = presets_->Create({kFixed, 5000});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().Text(), "每类最多 20 个预设");
    // The limit arrives wrapped as the cause of an error with its own text, hence Is here and
    // SameIdentity for the plain errors.
    EXPECT_TRUE(over.error().Is(ErrCommissionPresetLimit));
    // The check of the value comes first: a repeat still reads as a repeat.
    auto repeat = presets_->Create({kFixed, 1000});
    ASSERT_FALSE(repeat);
    EXPECT_TRUE(repeat.error().SameIdentity(ErrCommissionPresetExists));
    // The ratios hold a single preset, so the 20 fixed ones must not count against them.
    EXPECT_TRUE(presets_->Create({kRatio, 2500}));
}

// The cases run in order on the same rows and build on each other: the first preset goes from 1000
// to 3000, the second from 2000 to 20000.
TEST_P(CommissionPresetServiceTest, UpdateGoesByTheStoredType) {
    const uint64_t fixed = Add(kFixed, 1000);
    const uint64_t other = Add(kFixed, 2000);
    Add(kRatio, 3000);
    struct Case {
        const char* what;
        uint64_t id;
        int64_t value;
        const Error* refusal;
    };
    for (const Case& c : {
             // Update finds the preset itself under this value, which is no clash, and returns
             // before writing anything.
             Case{"its own value", fixed, 1000, nullptr},
             Case{"another fixed preset's value", fixed, 2000, &ErrCommissionPresetExists},
             Case{"a ratio preset's value", fixed, 3000, nullptr},
             // 20000 fen is a fine amount but would be 200 % as a ratio.
             Case{"beyond a ratio, within a fixed amount", other, 20000, nullptr},
             Case{"beyond the fixed range", other, 10000001, &ErrFixedPresetRange},
             Case{"a missing preset", 999, 10, &ErrCommissionPresetNotFound},
         }) {
        auto st = presets_->Update(c.id, c.value);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(st) << c.what << ": " << st.error().Text();
        } else {
            ASSERT_FALSE(st) << c.what;
            EXPECT_TRUE(st.error().SameIdentity(*c.refusal)) << c.what << ": " << st.error().Text();
        }
    }
    // The refused updates left no trace, and 3000 now exists once under each type.
    EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, int64_t>>{
                            {"fixed", 3000}, {"fixed", 20000}, {"ratio", 3000}}));
}

TEST_P(CommissionPresetServiceTest, DeleteRemovesTheRowOnce) {
    const uint64_t id = Add(kRatio, 800);
    EXPECT_TRUE(presets_->Delete(id));
    auto again = presets_->Delete(id);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().SameIdentity(ErrCommissionPresetNotFound));
    EXPECT_TRUE(Listed().empty());
    // Gone for good, so the value is free again.
    Add(kRatio, 800);
}

// A loser is refused either by the lookup before the write or by the unique index. Both must give
// the same error, so whatever the timing, the 6 attempts split into 1 made and 5 taken.
TEST_P(CommissionPresetServiceTest, ARaceForOneValueIsRefusedInTheServicesWords) {
    auto outcome = testing::RaceForOneName(
        6, [&] { return presets_->Create({kFixed, 6600}); }, ErrCommissionPresetExists);
    EXPECT_EQ(outcome.made, 1);
    EXPECT_EQ(outcome.taken, 5);
}

TL_INSTANTIATE_FOR_ENGINES(CommissionPresetServiceTest);

}  // namespace
}  // namespace tellam::service
