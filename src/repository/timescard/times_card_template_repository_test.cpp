/*
 * Runs the repository against a migrated database, once for each engine the suite is instantiated
 * with. The fixture builds the repository on a fake clock, so stamped times can be compared
 * exactly, and Add creates templates through CreateWithItems itself. Where a repository read would
 * hide rows, the tests count or fetch them through the model functions instead, which is how they
 * prove that no item rows are left behind and that a deleted template's row remains.
 */
#include "repository/timescard/times_card_template_repository.h"

#include <gtest/gtest.h>

#include "model/record_store.h"
#include "platform/sql/errors.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::TimesCardTemplate;
using model::TimesCardTemplateItem;

// Whole seconds, so the conversion to time_t in the deletion test loses nothing.
const std::chrono::system_clock::time_point kStart{std::chrono::seconds(1714528800)};  // 2024-05-01 10:00 +08:00

// Leaves the id, template id and creation time unset, as those are for the repository to fill in.
TimesCardTemplateItem Item(uint64_t consumeItem, std::string name) {
    TimesCardTemplateItem i;
    i.ConsumeItemID = consumeItem;
    i.ItemName = std::move(name);
    return i;
}

class TimesCardTemplateRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database `repo_` stays null, so nothing may be called on it.
        if (!Ready()) return;
        repo_ = NewTimesCardTemplateRepository(tdb_.db, clock_);
    }

    // A template of `items` (none: every item); its id.
    uint64_t Add(std::string name, std::vector<TimesCardTemplateItem> items = {}, int64_t sort = 0) {
        TimesCardTemplate t;
        t.Name = std::move(name);
        t.Duration = model::TimesCardDuration(model::TimesCardDuration::kMonth);
        t.TotalTimes = 10;
        t.OpenAmount = 50000;
        // Must be read before `items` is moved into the template below, after which it no longer
        // tells whether any were given.
        t.AllItems = items.empty();
        t.Sort = sort;
        t.Items = std::move(items);
        auto st = repo_->CreateWithItems(t);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns an id. After a failure the id returned is 0.
        EXPECT_TRUE(st) << st.error().Text();
        return t.ID;
    }

    // Gives the consume item ids in the order the template holds them, so one comparison checks
    // both content and order.
    std::vector<uint64_t> ItemsOf(const TimesCardTemplate& t) {
        std::vector<uint64_t> out;
        for (const auto& i : t.Items) out.push_back(i.ConsumeItemID);
        return out;
    }

    // Item rows in the table, whatever a read would show.
    int64_t StoredItems(uint64_t tpl) {
        return model::Count<TimesCardTemplateItem>(*tdb_.db, "`template_id` = ?", {tpl}).value();
    }

    // Declared before `repo_` so that it is destroyed after it: the repository keeps a reference
    // to this clock, which is also why Advance takes effect in later calls.
    base::FakeClock clock_{kStart};
    std::shared_ptr<TimesCardTemplateRepository> repo_;
};

TEST_P(TimesCardTemplateRepositoryTest, CreateWritesTheItemsInListOrderWithOneTime) {
    TimesCardTemplate t;
    t.Name = "洗车十次卡";
    t.Duration = model::TimesCardDuration(model::TimesCardDuration::kCustom);
    t.CustomDays = 45;
    t.TotalTimes = 10;
    t.OpenAmount = 30000;
    // 5 before 3 on purpose: a read sorted by consume item id would return 3, 5 and fail the check
    // below.
    t.Items = {Item(5, "精洗"), Item(3, "打蜡")};
    ASSERT_TRUE(repo_->CreateWithItems(t));
    ASSERT_NE(t.ID, 0u);
    ASSERT_EQ(t.Items.size(), 2u);
    // These checks look at the caller's own template, which receives the new ids only once the
    // transaction has succeeded.
    for (const auto& i : t.Items) {
        EXPECT_NE(i.ID, 0u);
        EXPECT_EQ(i.TemplateID, t.ID);
        EXPECT_EQ(i.CreatedAt, kStart);
    }

    const auto got = repo_->FindByID(t.ID).value().value();
    EXPECT_EQ(got.Name, "洗车十次卡");
    EXPECT_EQ(got.Duration, "custom");
    EXPECT_EQ(got.CustomDays, 45);
    EXPECT_TRUE(got.Enabled) << "a new template is on";
    EXPECT_EQ(got.CreatedAt, kStart);
    EXPECT_EQ(ItemsOf(got), (std::vector<uint64_t>{5, 3}));
    EXPECT_EQ(got.Items[0].ItemName, "精洗");

    // Has the same name as the live template above, so its insert hits a duplicate key and the
    // whole call fails.
    TimesCardTemplate twin;
    twin.Name = "洗车十次卡";
    twin.Duration = model::TimesCardDuration(model::TimesCardDuration::kMonth);
    twin.TotalTimes = 1;
    twin.Items = {Item(7, "抛光")};
    auto clash = repo_->CreateWithItems(twin);
    ASSERT_FALSE(clash);
    EXPECT_TRUE(clash.error().Is(platform::sql::ErrDuplicateKey)) << clash.error().Text();
    EXPECT_EQ(twin.ID, 0u) << "a failed insert gives no id";
    // Counts the whole table, since the failed template has no id to filter by; the 2 rows are
    // those of the first template.
    EXPECT_EQ(model::Count<TimesCardTemplateItem>(*tdb_.db).value(), 2) << "nor leaves item rows";
}

TEST_P(TimesCardTemplateRepositoryTest, ListsInDisplayOrderFilteredAndPagedWithTheirItems) {
    // Created in the order B, A, C, then the other two, so ids and sorts disagree. By sort and
    // then id the order is A and the disabled one at 0, then B and C at 1.
    const uint64_t b = Add("B", {Item(2, "二")}, 1), a = Add("A", {}, 0), c = Add("C", {Item(4, "四"), Item(1, "一")}, 1);
    const uint64_t off = Add("停用", {Item(9, "九")}, 0), gone = Add("删除", {}, 0);
    ASSERT_TRUE(repo_->SetEnabled(off, false));
    ASSERT_EQ(repo_->Delete(gone).value(), 1);

    struct Case {
        const char* name;
        TimesCardTemplateQuery q;
        std::vector<uint64_t> ids;
        int64_t total;
    };
    // Each query lists page, page size and enabled only. Page 2 of size 2 skips A and the disabled
    // template and leaves B and C. The total ignores paging, so even a page past the end reports 3
    // enabled rows. In the last case the offset, about INT64_MAX times 100, does not fit in 64
    // bits, and an empty page is expected rather than an error.
    const std::vector<Case> cases{
        {"all rows, equal sorts by id", {0, 0, false}, {a, off, b, c}, 4},
        {"no paging whatever the page", {3, 0, false}, {a, off, b, c}, 4},
        {"enabled only", {1, 0, true}, {a, b, c}, 3},
        {"second page", {2, 2, false}, {b, c}, 4},
        {"past the end", {9, 2, true}, {}, 3},
        {"offset too large to compute", {INT64_MAX, 100, false}, {}, 4},
    };
    for (const auto& cs : cases) {
        auto page = repo_->List(cs.q);
        ASSERT_TRUE(page) << cs.name << ": " << page.error().Text();
        std::vector<uint64_t> ids;
        for (const auto& t : page->Rows) ids.push_back(t.ID);
        EXPECT_EQ(ids, cs.ids) << cs.name;
        EXPECT_EQ(page->Total, cs.total) << cs.name;
    }

    // The default query has page size 0 and so returns every live row; positions 0, 1 and 3 are A,
    // the disabled template and C.
    auto all = repo_->List({}).value().Rows;
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(ItemsOf(all[0]), (std::vector<uint64_t>{}));
    EXPECT_EQ(ItemsOf(all[1]), (std::vector<uint64_t>{9}));
    EXPECT_EQ(ItemsOf(all[3]), (std::vector<uint64_t>{4, 1})) << "each template gets its own items, in order";

    // C does have items, so finding `Items` empty shows that this lookup skips them.
    auto some = repo_->FindByIDs({c, gone, 999}).value();
    ASSERT_EQ(some.size(), 1u) << "deleted and unknown ids are absent";
    EXPECT_TRUE(some[0].Items.empty()) << "the id lookup reads no items";
    EXPECT_TRUE(repo_->FindByIDs({}).value().empty());
    EXPECT_EQ(repo_->FindByName("C").value().value().ID, c);
    EXPECT_FALSE(repo_->FindByName("删除").value()) << "a deleted template's name is not found";
}

TEST_P(TimesCardTemplateRepositoryTest, UpdateReplacesTheItemsAndKeepsSwitchAndPlace) {
    const uint64_t id = Add("洗车卡", {Item(5, "精洗"), Item(3, "打蜡")}, 7);
    ASSERT_TRUE(repo_->SetEnabled(id, false));

    // Moves time on so that the stamps of the edit differ from those of the creation.
    clock_.Advance(std::chrono::minutes(5));
    const TimesCardTemplateUpdate u{"洗车卡(新)", model::TimesCardDuration(model::TimesCardDuration::kYear),
                                    0, 20, 2, 88800, "周末可用", false};
    // One item replaces two, so a leftover old row would show up in the stored count.
    ASSERT_TRUE(repo_->UpdateWithItems(id, u, {Item(8, "内饰清洁")}));
    auto got = repo_->FindByID(id).value().value();
    EXPECT_EQ(got.Name, "洗车卡(新)");
    EXPECT_EQ(got.Duration, "year");
    EXPECT_EQ(got.TotalTimes, 20);
    EXPECT_EQ(got.DailyLimit, 2);
    EXPECT_EQ(got.OpenAmount, 88800);
    EXPECT_EQ(got.DefaultRemark, "周末可用");
    EXPECT_FALSE(got.Enabled) << "an edit keeps the switch";
    EXPECT_EQ(got.Sort, 7) << "and the place";
    EXPECT_EQ(got.UpdatedAt, clock_.Now());
    EXPECT_EQ(ItemsOf(got), (std::vector<uint64_t>{8}));
    EXPECT_EQ(got.Items[0].CreatedAt, clock_.Now());
    EXPECT_EQ(StoredItems(id), 1) << "the old rows are gone, not kept beside";

    const TimesCardTemplateUpdate all{"洗车卡(新)", model::TimesCardDuration(model::TimesCardDuration::kYear),
                                      0, 20, 2, 88800, "周末可用", true};
    ASSERT_TRUE(repo_->UpdateWithItems(id, all, {})) << "an edit that changes no column still succeeds";
    got = repo_->FindByID(id).value().value();
    EXPECT_TRUE(got.AllItems);
    EXPECT_TRUE(got.Items.empty());

    ASSERT_EQ(repo_->Delete(id).value(), 1);
    // The lock on the live row fails first, before the items are deleted or inserted, so the count
    // below stays 0.
    auto late = repo_->UpdateWithItems(id, u, {Item(8, "内饰清洁")});
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().Is(platform::sql::ErrRecordNotFound));
    EXPECT_EQ(StoredItems(id), 0) << "no item rows for a deleted template";
}

TEST_P(TimesCardTemplateRepositoryTest, DeleteRemovesTheItemsAndFreesTheName) {
    const uint64_t id = Add("月卡", {Item(5, "精洗"), Item(3, "打蜡")});
    // Shares consume item 5 with the first template, so a delete that matched on the item instead
    // of the template would be noticed.
    const uint64_t other = Add("季卡", {Item(5, "精洗")});
    ASSERT_EQ(repo_->Delete(id).value(), 1);
    EXPECT_EQ(StoredItems(id), 0);
    EXPECT_EQ(StoredItems(other), 1) << "another template keeps its items";
    EXPECT_FALSE(repo_->FindByID(id).value());
    // The repository's own reads hide deleted rows, so the row is fetched with the scope that
    // includes them.
    auto row = model::FindByID<TimesCardTemplate>(*tdb_.db, id, model::Scope::WithDeleted).value().value();
    // The deletion mark holds the time in seconds, while a live row has 0 there.
    EXPECT_EQ(row.DeletedAt, static_cast<uint64_t>(std::chrono::system_clock::to_time_t(kStart)))
        << "the template row stays, stamped";
    EXPECT_EQ(repo_->Delete(id).value(), 0);
    // The stamped row still holds this name, so the insert shows that only live templates compete
    // for it.
    EXPECT_NE(Add("月卡"), 0u) << "the name is free again";
}

TEST_P(TimesCardTemplateRepositoryTest, ReorderNumbersTheNamedTemplatesOnly) {
    // The starting sorts 5, 6 and 3 all differ from the new numbers. Naming B and then A gives
    // them 0 and 1, while C keeps its 3.
    const uint64_t a = Add("A", {}, 5), b = Add("B", {}, 6), c = Add("C", {}, 3);
    ASSERT_TRUE(repo_->Reorder({b, a}));
    EXPECT_EQ(repo_->FindByID(b).value()->Sort, 0);
    EXPECT_EQ(repo_->FindByID(a).value()->Sort, 1);
    EXPECT_EQ(repo_->FindByID(c).value()->Sort, 3) << "left out, left alone";
}

// A TEST_P body runs only through an instantiation, so without this line none of the tests above
// would execute.
TL_INSTANTIATE_FOR_ENGINES(TimesCardTemplateRepositoryTest);

}  // namespace
}  // namespace tellam::repository
