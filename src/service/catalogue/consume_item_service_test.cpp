/*
 * Runs the consume item service on a migrated database with a fake clock and a temporary config,
 * and checks what its writes leave behind. The cases write through the service and read back
 * through it. They use the repository directly to find a new item's id and to blank pinyin keys,
 * and the last case inserts bills as plain rows. The cases are value-parameterised, so they run
 * only through the instantiation at the end.
 */
#include "service/catalogue/consume_item_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

using model::ConsumeItem;

class ConsumeItemServiceTest : public testing::MigratedDatabaseTest {
protected:
    // The base class goes first because the repositories are built on its database. If that is not
    // ready, repo_ and items_ stay null.
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        // The item repository gets the fake clock, so a test can compare a stored time with
        // clock_.Now() exactly; the bill repository runs on the system clock.
        repo_ = repository::NewConsumeItemRepository(tdb_.db, clock_);
        items_ = NewConsumeItemService(repo_, repository::NewBillRepository(tdb_.db, base::SystemClock()), config_.cfg);
    }

    // Create returns only a status, so the id is looked up by name afterwards. A failed Create is
    // recorded but does not stop the test; the id is 0 when the lookup fails or finds nothing.
    uint64_t Add(std::string name, int64_t normal = 1000, int64_t member = 800) {
        auto st = items_->Create({name, normal, member, 0, "", ""});
        EXPECT_TRUE(st) << st.error().Text();
        auto found = repo_->FindByName(name);
        return found && *found ? (*found)->ID : 0;
    }

    // Takes the value without looking at the error, so it is only for ids of items that still
    // exist.
    ConsumeItemResponse Get(uint64_t id) { return items_->GetByID(id).value(); }

    // Members are destroyed in reverse order, so the clock and the config, declared first, outlive
    // the fixture's pointers to the repository and the service built on them.
    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    testing::TempConfig config_;
    std::shared_ptr<repository::ConsumeItemRepository> repo_;
    std::shared_ptr<ConsumeItemService> items_;
};

TEST_P(ConsumeItemServiceTest, CreateFillsTheMemberPriceAndThePinyinKeys) {
    const uint64_t id = Add("洗剪吹", 3000, 0);
    auto item = Get(id);
    EXPECT_EQ(item.MemberPrice, 3000) << "member price 0 stands for the walk-in price";
    EXPECT_EQ(item.NamePinyin, "xijianchui");
    EXPECT_EQ(item.NameInitial, "xjc");
    EXPECT_TRUE(item.Enabled);
    EXPECT_EQ(Get(Add("染发", 5000, 4500)).MemberPrice, 4500);
}

TEST_P(ConsumeItemServiceTest, ANameIsTakenByLiveItemsEnabledOrNot) {
    const uint64_t off = Add("烫发");
    // Switching an item off keeps its name taken; only the deletion further down frees it.
    ASSERT_TRUE(items_->SetEnabled(off, false));
    auto again = items_->Create({"烫发", 1000, 0, 0, "", ""});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().Is(ErrConsumeItemNameTaken));

    ASSERT_TRUE(items_->Delete(off));
    EXPECT_NE(Add("烫发"), 0u) << "a deleted item's name is free again";
}

TEST_P(ConsumeItemServiceTest, UpdateChecksOnlyANewNameAndKeepsTheSwitch) {
    const uint64_t a = Add("洗发"), b = Add("护发");
    ASSERT_TRUE(items_->SetEnabled(a, false));
    // With the keys blanked here, the "xifa" expected below can only come from Update, not from
    // Create.
    ASSERT_TRUE(repo_->UpdatePinyin(a, "", ""));

    // The step of an hour separates the update time from the creation time, which would otherwise
    // be equal on a fake clock.
    clock_.Advance(std::chrono::hours(1));
    ASSERT_TRUE(items_->Update(a, {"洗发", 1200, 0, 3, "red", "改价"})) << "its own name needs no check";
    auto item = Get(a);
    // The request's member price 0 was replaced by its own new price of 1200, not by the old 1000.
    EXPECT_EQ(item.MemberPrice, 1200);
    EXPECT_EQ(item.Sort, 3);
    EXPECT_EQ(item.NamePinyin, "xifa") << "keys are recomputed also for an unchanged name";
    EXPECT_FALSE(item.Enabled);
    EXPECT_EQ(item.UpdatedAt, clock_.Now());

    auto clash = items_->Update(a, {"护发", 1200, 0, 3, "", ""});
    ASSERT_FALSE(clash);
    EXPECT_TRUE(clash.error().Is(ErrConsumeItemNameTaken));
    EXPECT_EQ(Get(b).Name, "护发");

    // The name is free, so the failure must come from the unknown id and not from the name check.
    auto missing = items_->Update(999, {"别的", 1, 0, 0, "", ""});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().Is(ErrConsumeItemNotFound));
}

TEST_P(ConsumeItemServiceTest, ReorderIsCheckedBeforeAnythingMoves) {
    const uint64_t a = Add("A"), b = Add("B"), gone = Add("C");
    ASSERT_TRUE(items_->Delete(gone));
    struct Case {
        const char* name;
        std::vector<uint64_t> ids;
        const Error& error;
    };
    // The expected errors fix the order of the checks: in {a, a, 0} the repeat at the second place
    // is reported before the zero at the third.
    const std::vector<Case> cases{
        {"empty", {}, ErrReorderListEmpty},
        {"zero id", {a, 0}, ErrConsumeItemIDRequired},
        {"repeated", {a, b, a}, ErrConsumeItemIDRepeated},
        {"zero before a repeat", {a, a, 0}, ErrConsumeItemIDRepeated},
        {"deleted item", {b, gone}, ErrConsumeItemNotFound},
    };
    for (const auto& c : cases) {
        auto st = items_->Reorder(c.ids);
        ASSERT_FALSE(st) << c.name;
        EXPECT_TRUE(st.error().Is(c.error)) << c.name << ": " << st.error().Text();
        // In the case {a, b, a} a write begun too early would have moved b to 1.
        EXPECT_EQ(Get(b).Sort, 0) << c.name;
    }
    // An accepted list stores each id's index as its Sort, so b gets 0 and a gets 1.
    ASSERT_TRUE(items_->Reorder({b, a}));
    EXPECT_EQ(Get(b).Sort, 0);
    EXPECT_EQ(Get(a).Sort, 1);
}

TEST_P(ConsumeItemServiceTest, MissingItemsAreReportedByEveryWrite) {
    const uint64_t id = Add("A");
    ASSERT_TRUE(items_->Delete(id));
    EXPECT_TRUE(items_->GetByID(id).error().Is(ErrConsumeItemNotFound));
    // Both calls run while this list is built, left to right; the loop only looks at their
    // results.
    const std::vector<std::pair<const char*, Status>> calls{
        {"switch", items_->SetEnabled(id, true)},
        {"second delete", items_->Delete(id)},
    };
    for (const auto& [name, st] : calls) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrConsumeItemNotFound)) << name;
    }
}

TEST_P(ConsumeItemServiceTest, BackfillFillsOnlyItemsWithoutKeys) {
    const uint64_t a = Add("洗剪吹"), b = Add("烫发");
    // Create has already stored keys for both items, so there is nothing to fill yet.
    auto none = items_->BackfillPinyin();
    EXPECT_TRUE(none.Outcome);
    EXPECT_EQ(none.Count, 0);

    const uint64_t odd = Add("++");  // yields no pinyin: listed again at every run, harmlessly
    ASSERT_TRUE(repo_->UpdatePinyin(a, "", ""));
    ASSERT_TRUE(repo_->UpdatePinyin(b, "", ""));
    auto filled = items_->BackfillPinyin();
    EXPECT_TRUE(filled.Outcome);
    // The three are a, b and the "++" item, whose write counts although its keys stay empty.
    EXPECT_EQ(filled.Count, 3);
    EXPECT_EQ(Get(a).NamePinyin, "xijianchui");
    EXPECT_EQ(Get(b).NameInitial, "tf");
    EXPECT_EQ(Get(odd).NamePinyin, "");
}

TEST_P(ConsumeItemServiceTest, TheMemberOrderFollowsTheSettingAtEveryCall) {
    const uint64_t a = Add("A"), b = Add("B"), c = Add("C"), off = Add("D");
    ASSERT_TRUE(items_->SetEnabled(off, false));
    // Bills of member 7, newest last: C in a refunded bill, B twice in a cancelled one.
    auto bill = [&](const char* status, int minute, std::vector<std::pair<uint64_t, int64_t>> lines) {
        model::Bill bl;
        bl.MemberID = 7;
        bl.Status = model::BillStatus(status);
        bl.CreatedAt = clock_.Now() + std::chrono::minutes(minute);
        // ASSERT in a lambda returns from the lambda only, so a failed insert does not end the
        // test. The bill goes in first because its lines need its ID.
        ASSERT_TRUE(model::Insert(*tdb_.db, bl, bl.CreatedAt));
        for (auto [id, qty] : lines) {
            model::BillItem line;
            line.BillID = bl.ID;
            line.ConsumeItemID = id;
            line.ItemName = "名称";
            line.UnitPrice = 1000;
            line.PriceType = model::PriceType("normal");
            line.Quantity = qty;
            ASSERT_TRUE(model::Insert(*tdb_.db, line, bl.CreatedAt));
        }
    };
    bill("refund", 1, {{c, 1}, {off, 5}});
    bill("canceled", 2, {{b, 9}});

    const std::vector<uint64_t> catalogue{a, b, c};
    EXPECT_EQ(items_->OrderForMember(7).value(), catalogue) << "off by default";
    // The service shares this config object, so the change takes effect without building a new
    // service.
    config_.cfg->Set(infra::config::keys::PosItemOrderByHabit, true);
    // One unit in the refunded bill puts c first, while the nine of b in the cancelled bill lift
    // nothing. The switched-off item is absent despite its five units.
    EXPECT_EQ(items_->OrderForMember(7).value(), (std::vector<uint64_t>{c, a, b}));
    EXPECT_EQ(items_->OrderForMember(8).value(), catalogue) << "a member without bills";
    config_.cfg->Set(infra::config::keys::PosItemOrderByHabit, false);
    EXPECT_EQ(items_->OrderForMember(7).value(), catalogue);
}

TL_INSTANTIATE_FOR_ENGINES(ConsumeItemServiceTest);

}  // namespace
}  // namespace tellam::service
