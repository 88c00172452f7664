/*
 * These tests run the service over real repositories on a migrated database, so they also cover
 * what the queries store and return. The fixture builds both repositories on one database and one
 * fake clock; items are added and changed straight through their repository, templates mostly
 * through the service. Most expectations read a template back with Get, so they check what was
 * stored and not what was sent.
 */
#include "service/timescard/times_card_template_service.h"

#include <gtest/gtest.h>

#include "service/catalogue/consume_item_service.h"
#include "service/timescard/times_card_checks.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using model::TimesCardDuration;

// Valid as it stands, so a test changes only what it is about. With no items given it describes an
// all-items template; 50000 fen is 500 yuan.
TimesCardTemplateSaveRequest Input(std::string name, std::vector<uint64_t> items = {}) {
    TimesCardTemplateSaveRequest in;
    in.Name = std::move(name);
    in.Duration = TimesCardDuration(TimesCardDuration::kMonth);
    in.ItemIDs = std::move(items);
    in.TotalTimes = 10;
    in.Amount = 50000;
    return in;
}

class TimesCardTemplateServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the repositories and the service stay null.
        if (!Ready()) return;
        itemRepo_ = repository::NewConsumeItemRepository(tdb_.db, clock_);
        repo_ = repository::NewTimesCardTemplateRepository(tdb_.db, clock_);
        templates_ = NewTimesCardTemplateService(repo_, itemRepo_);
    }

    // Skips the item service and its checks; the id is the one Create fills into the item.
    uint64_t AddItem(std::string name) {
        model::ConsumeItem item;
        item.Name = std::move(name);
        item.NormalPrice = 3000;
        item.MemberPrice = 2500;
        EXPECT_TRUE(itemRepo_->Create(item));
        return item.ID;
    }

    // A failed create is reported but does not stop the test, and gives id 0. The error text is
    // read only when the expectation fails, so a success never touches error().
    uint64_t Add(const TimesCardTemplateSaveRequest& in) {
        auto made = templates_->Create(in);
        EXPECT_TRUE(made) << made.error().Text();
        return made ? made->ID : 0;
    }

    // For ids that must exist: value() is taken without a check.
    TimesCardTemplateResponse Get(uint64_t id) { return templates_->GetByID(id).value(); }

    // Joins name and status as "name:status" in list order, so one comparison covers names,
    // statuses and order.
    static std::vector<std::string> Statuses(const TimesCardTemplateResponse& v) {
        std::vector<std::string> out;
        for (const auto& i : v.Items) out.push_back(i.ItemName + ":" + i.Status.str());
        return out;
    }

    // Shared by both repositories in place of the system clock.
    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<repository::ConsumeItemRepository> itemRepo_;
    std::shared_ptr<repository::TimesCardTemplateRepository> repo_;
    std::shared_ptr<TimesCardTemplateService> templates_;
};

TEST_P(TimesCardTemplateServiceTest, AnAllItemsTemplateStoresItsSettingsTrimmedAndOn) {
    auto in = Input("  月卡  ");
    in.Duration = TimesCardDuration(TimesCardDuration::kDay7);
    // Set on a seven-day tier on purpose, to show that it is dropped.
    in.CustomDays = 30;
    in.DailyLimit = 20;  // above the total: allowed
    in.DefaultRemark = " 限本店 ";
    in.Sort = 4;
    const auto v = Get(Add(in));
    EXPECT_EQ(v.Name, "月卡");
    EXPECT_EQ(v.CustomDays, 0) << "only a custom tier keeps its days";
    EXPECT_EQ(v.DailyLimit, 20);
    EXPECT_EQ(v.OpenAmount, 50000);
    EXPECT_EQ(v.DefaultRemark, "限本店");
    EXPECT_EQ(v.Sort, 4);
    EXPECT_TRUE(v.AllItems);
    EXPECT_TRUE(v.Enabled);
    EXPECT_TRUE(v.Valid);
    EXPECT_TRUE(v.Items.empty());

    // The counterpart: the custom tier keeps its 183 days.
    auto custom = Input("半年卡");
    custom.Duration = TimesCardDuration(TimesCardDuration::kCustom);
    custom.CustomDays = 183;
    EXPECT_EQ(Get(Add(custom)).CustomDays, 183);
}

TEST_P(TimesCardTemplateServiceTest, TheItemsAreResolvedOnceEachInTheGivenOrder) {
    const uint64_t wash = AddItem("精洗"), wax = AddItem("打蜡");
    // Four ids leave two items: the second wax and the zero are dropped, and wax stays ahead of
    // wash because the request's order counts, not the order of creation.
    auto made = templates_->Create(Input("洗车卡", {wax, wax, 0, wash}));
    ASSERT_TRUE(made) << made.error().Text();
    ASSERT_EQ(made->Items.size(), 2u);
    // Create returns the items with their new ids filled in.
    EXPECT_NE(made->Items[0].ID, 0u);
    const auto v = Get(made->ID);
    EXPECT_FALSE(v.AllItems);
    EXPECT_TRUE(v.Valid);
    EXPECT_EQ(Statuses(v), (std::vector<std::string>{"打蜡:ok", "精洗:ok"}));
}

// Some inputs are wrong in two ways, so the error returned shows which check ran first.
TEST_P(TimesCardTemplateServiceTest, TheFirstFailingCheckDecides) {
    const uint64_t off = AddItem("停用项目"), gone = AddItem("删除项目");
    ASSERT_TRUE(itemRepo_->SetEnabled(off, false));
    ASSERT_EQ(itemRepo_->Delete(gone).value(), 1);
    // Holds the name for the last case and is the one template counted at the end.
    Add(Input("月卡"));

    // Trims to nothing and also has no times; the name must be the one reported.
    auto noName = Input("   ");
    noName.TotalTimes = 0;
    // Both tier and amount are wrong; the tier is reported.
    auto badTier = Input("周卡");
    badTier.Duration = TimesCardDuration("week");
    badTier.Amount = 0;
    auto noDays = Input("自定义卡");
    noDays.Duration = TimesCardDuration(TimesCardDuration::kCustom);
    auto free = Input("免费卡");
    free.Amount = 0;
    // The name is printed on failure, to tell which row broke.
    struct Case {
        const char* name;
        TimesCardTemplateSaveRequest in;
        const Error& want;
    };
    const Case cases[] = {
        {"blank name before anything else", noName, ErrTimesCardTemplateNameRequired},
        {"unknown tier", badTier, ErrTimesCardDurationInvalid},
        {"custom without days", noDays, ErrTimesCardCustomDaysRange},
        {"no price", free, ErrTimesCardAmount},
        {"a deleted item", Input("删卡", {gone}), ErrConsumeItemNotFound},
        {"a disabled item", Input("停卡", {off}), ErrConsumeItemDisabled},
        {"only zero ids", Input("空卡", {0}), ErrTimesCardTemplateInvalid},
        {"a live template's name, after the settings", Input("月卡"), ErrTimesCardTemplateNameTaken},
    };
    for (const auto& c : cases) {
        auto made = templates_->Create(c.in);
        ASSERT_FALSE(made) << c.name;
        EXPECT_TRUE(made.error().Is(c.want)) << c.name << ": " << made.error().Text();
    }
    EXPECT_EQ(templates_->List({}).value().Total, 1) << "nothing was written";
}

TEST_P(TimesCardTemplateServiceTest, UpdateChecksTheNameOnlyWhenItChangesAndKeepsSwitchAndPlace) {
    const uint64_t wash = AddItem("精洗"), wax = AddItem("打蜡");
    auto in = Input("洗车卡", {wash});
    in.Sort = 3;
    const uint64_t id = Add(in);
    const uint64_t other = Add(Input("季卡"));
    const uint64_t gone = Add(Input("旧卡"));
    // Frees the name for the later edit and leaves an id that once existed.
    ASSERT_TRUE(templates_->Delete(gone));
    ASSERT_TRUE(templates_->SetEnabled(id, false));

    // Same name, but a different item list and sort, so the edit shows which of them take effect.
    auto same = Input("洗车卡", {wax, wash});
    same.Sort = 9;
    ASSERT_TRUE(templates_->Update(id, same)) << "its own name passes";
    auto v = Get(id);
    EXPECT_FALSE(v.Enabled) << "an edit keeps the switch";
    EXPECT_EQ(v.Sort, 3) << "and the place; the input's sort is for a new template";
    EXPECT_EQ(Statuses(v), (std::vector<std::string>{"打蜡:ok", "精洗:ok"}));

    // Going from a list to all items must also clear the stored items.
    EXPECT_TRUE(templates_->Update(id, Input("旧卡"))) << "a deleted template's name is free";
    v = Get(id);
    EXPECT_TRUE(v.AllItems);
    EXPECT_TRUE(v.Items.empty());
    auto taken = templates_->Update(id, Input("季卡"));
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().Is(ErrTimesCardTemplateNameTaken));
    EXPECT_EQ(Get(other).Name, "季卡");

    // A deleted id and one never given out must answer alike. The update's input is valid, so only
    // the id can be at fault.
    for (uint64_t missing : {gone, uint64_t{999}}) {
        EXPECT_TRUE(templates_->Update(missing, Input("新卡")).error().Is(ErrTimesCardTemplateNotFound));
        EXPECT_TRUE(templates_->SetEnabled(missing, true).error().Is(ErrTimesCardTemplateNotFound));
        EXPECT_TRUE(templates_->Delete(missing).error().Is(ErrTimesCardTemplateNotFound));
        EXPECT_TRUE(templates_->GetByID(missing).error().Is(ErrTimesCardTemplateNotFound));
    }
}

TEST_P(TimesCardTemplateServiceTest, ItemsShowHowTheCatalogueStandsNow) {
    const uint64_t wash = AddItem("精洗"), wax = AddItem("打蜡"), polish = AddItem("抛光");
    const uint64_t card = Add(Input("洗车卡", {wash, wax}));
    // Shares wax with the first card, so one catalogue row has to serve two templates in the list
    // below.
    const uint64_t other = Add(Input("美容卡", {polish, wax}));
    const uint64_t all = Add(Input("全能卡"));

    ASSERT_TRUE(itemRepo_->SetEnabled(wax, false));
    auto v = Get(card);
    EXPECT_EQ(Statuses(v), (std::vector<std::string>{"精洗:ok", "打蜡:disabled"}));
    EXPECT_FALSE(v.Valid) << "a card cannot be opened for a switched-off item";

    // Renames one item and deletes the other, to set the two sources of a shown name side by side.
    ASSERT_TRUE(itemRepo_->Update(wash, {"精致洗车", "", "", 3000, 2500, 0, "", ""}));
    ASSERT_EQ(itemRepo_->Delete(wax).value(), 1);
    v = Get(card);
    EXPECT_EQ(Statuses(v), (std::vector<std::string>{"精致洗车:ok", "打蜡:missing"}))
        << "the catalogue's name when the item is there, the stored one when it is gone";
    // Read through the repository, because the service would show the catalogue's name instead.
    EXPECT_EQ(repo_->FindByID(card).value()->Items[0].ItemName, "精洗") << "the stored name does not follow";

    // All three have sort 0 and are expected in the order they were created.
    auto page = templates_->List({}).value();
    ASSERT_EQ(page.List.size(), 3u);
    EXPECT_EQ(page.List[1].ID, other);
    EXPECT_EQ(Statuses(page.List[1]), (std::vector<std::string>{"抛光:ok", "打蜡:missing"}));
    EXPECT_FALSE(page.List[1].Valid);
    EXPECT_EQ(page.List[2].ID, all);
    EXPECT_TRUE(page.List[2].Valid);

    ASSERT_TRUE(templates_->SetEnabled(card, false));
    // Page 1 with size 0 reads every template that is on; with the first card switched off, two of
    // three remain.
    auto enabled = templates_->List({1, 0, true}).value();
    EXPECT_EQ(enabled.Total, 2);
    EXPECT_EQ(templates_->List({2, 2, false}).value().List.size(), 1u) << "the second page of all three";
}

// Each refused list breaks a different rule, and the sorts start at 5 and 6 so that any write
// would show.
TEST_P(TimesCardTemplateServiceTest, ReorderIsCheckedBeforeAnythingIsWritten) {
    auto first = Input("A"), second = Input("B");
    first.Sort = 5;
    second.Sort = 6;
    const uint64_t a = Add(first), b = Add(second), gone = Add(Input("C"));
    ASSERT_TRUE(templates_->Delete(gone));
    struct Case {
        std::vector<uint64_t> ids;
        const Error& want;
    };
    // {999, 999} is both repeated and unknown; the repeat is reported, so the ids are compared
    // before the lookup. In {b, gone} one id is live, and the list is still refused as a whole.
    const Case cases[] = {
        {{}, ErrReorderListEmpty},
        {{b, 0}, ErrTimesCardTemplateIDRequired},
        {{b, b}, ErrTimesCardTemplateIDRepeated},
        {{999, 999}, ErrTimesCardTemplateIDRepeated},  // before any lookup
        {{b, gone}, ErrTimesCardTemplateNotFound},
    };
    for (const auto& c : cases) {
        auto st = templates_->Reorder(c.ids);
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(c.want)) << st.error().Text();
    }
    EXPECT_EQ(Get(b).Sort, 6) << "a refused order writes nothing";
    // The position in the list becomes the sort, counted from 0: b goes from 6 to 0 and a from 5
    // to 1.
    ASSERT_TRUE(templates_->Reorder({b, a}));
    EXPECT_EQ(Get(b).Sort, 0);
    EXPECT_EQ(Get(a).Sort, 1);
}

// TEST_P bodies run only once the suite is instantiated; this runs them for the database engines.
TL_INSTANTIATE_FOR_ENGINES(TimesCardTemplateServiceTest);

}  // namespace
}  // namespace tellam::service
