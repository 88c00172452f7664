/*
 * Exercises the repository on migrated databases, once per engine. Rows are created, changed and
 * read back through the repository's own methods, so a check covers both the write and the read.
 * Time comes from a fake clock that moves when a test advances it, which lets the tests compare
 * stored times exactly.
 */
#include "repository/catalogue/consume_item_repository.h"

#include <gtest/gtest.h>

#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::ConsumeItem;
using std::chrono::system_clock;

const system_clock::time_point kStart{std::chrono::seconds(1714528800)};  // 2024-05-01 10:00 +08:00

class ConsumeItemRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is nothing to build on, so repo_ stays null.
        if (!Ready()) return;
        repo_ = NewConsumeItemRepository(tdb_.db, clock_);
    }

    // Returns the id that Create wrote into the record. Calls made one after another give rising
    // ids, which the ordering tests rely on.
    uint64_t Add(std::string name, int64_t sort = 0) {
        ConsumeItem item;
        item.Name = std::move(name);
        item.NormalPrice = 1000;
        item.MemberPrice = 800;
        item.Sort = sort;
        item.Enabled = false;  // the repository starts every item on, whatever it is given
        auto st = repo_->Create(item);
        EXPECT_TRUE(st) << st.error().Text();
        return item.ID;
    }

    // EXPECT does not stop the test, so a failed List returns an empty list here and leaves
    // `total` untouched.
    std::vector<uint64_t> Ids(const ConsumeItemQuery& q, int64_t* total = nullptr) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<uint64_t> out;
        if (!page) return out;
        for (const auto& i : page->Rows) out.push_back(i.ID);
        if (total) *total = page->Total;
        return out;
    }

    // Unwraps without checking, so the id must belong to a live item.
    int64_t SortOf(uint64_t id) { return repo_->FindByID(id).value()->Sort; }

    // Declared before repo_ and therefore destroyed after it, because the repository keeps a
    // reference to the clock.
    base::FakeClock clock_{kStart};
    std::shared_ptr<ConsumeItemRepository> repo_;
};

TEST_P(ConsumeItemRepositoryTest, ListsInCatalogueOrderFilteredAndPaged) {
    // Created out of catalogue order on purpose: a and off share sort 0, b and c share sort 1, so
    // the expected order a, off, b, c needs both sort and id.
    const uint64_t b = Add("B", 1), a = Add("A", 0), c = Add("C", 1), off = Add("停用", 0), gone = Add("删除", 0);
    ASSERT_TRUE(repo_->SetEnabled(off, false));
    ASSERT_EQ(repo_->Delete(gone).value(), 1);

    struct Case {
        const char* name;
        ConsumeItemQuery q;
        std::vector<uint64_t> ids;
        int64_t total;
    };
    // The query fields are page, page size and filter. Page 2 of size 2 over the enabled a, b, c
    // skips two rows and leaves c. In the last case (INT64_MAX - 1) * 100 does not fit in 64 bits,
    // and the expected answer is an empty page with the full total.
    const std::vector<Case> cases{
        {"all rows, equal sorts by id", {0, 0, std::nullopt}, {a, off, b, c}, 4},
        {"no paging whatever the page", {3, 0, std::nullopt}, {a, off, b, c}, 4},
        {"enabled only", {1, 0, true}, {a, b, c}, 3},
        {"disabled only", {1, 0, false}, {off}, 1},
        {"first page", {1, 2, std::nullopt}, {a, off}, 4},
        {"second page of the enabled", {2, 2, true}, {c}, 3},
        {"past the end", {5, 2, std::nullopt}, {}, 4},
        {"offset too large to compute", {INT64_MAX, 100, std::nullopt}, {}, 4},
    };
    for (const auto& cs : cases) {
        // No count can be -1, so a List that fails to deliver a total shows up in the comparison.
        int64_t total = -1;
        EXPECT_EQ(Ids(cs.q, &total), cs.ids) << cs.name;
        EXPECT_EQ(total, cs.total) << cs.name;
    }
}

TEST_P(ConsumeItemRepositoryTest, DeletedItemsVanishFromEveryReadAndFreeTheirName) {
    const uint64_t live = Add("洗剪吹"), gone = Add("烫发");
    ASSERT_EQ(repo_->Delete(gone).value(), 1);
    EXPECT_EQ(repo_->Delete(gone).value(), 0);

    EXPECT_FALSE(repo_->FindByID(gone).value());
    EXPECT_FALSE(repo_->FindByName("烫发").value());
    auto found = repo_->FindByIDs({gone, live, 999}).value();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ID, live);
    EXPECT_TRUE(repo_->FindByIDs({}).value().empty());

    // The deleted row still holds this name, so the insert must succeed beside it and FindByName
    // must pick the new row.
    const uint64_t again = Add("烫发");
    EXPECT_EQ(repo_->FindByName("烫发").value()->ID, again);
    EXPECT_EQ(repo_->FindByID(live).value()->Enabled, true) << "new items start on";
}

TEST_P(ConsumeItemRepositoryTest, UpdateAndSwitchTouchOnlyTheirOwnColumns) {
    const uint64_t id = Add("洗剪吹", 4);
    // The clock moves before each write, so the update time tells which write set it: minute 5 for
    // the switch, 10 for the edit and 11 for the pinyin.
    clock_.Advance(std::chrono::minutes(5));
    ASSERT_TRUE(repo_->SetEnabled(id, false));
    clock_.Advance(std::chrono::minutes(5));
    ASSERT_TRUE(repo_->Update(id, {"精剪", "jingjian", "jj", 3000, 2500, 7, "blue1", "备注"}));

    auto item = repo_->FindByID(id).value().value();
    EXPECT_EQ(item.Name, "精剪");
    EXPECT_EQ(item.NamePinyin, "jingjian");
    EXPECT_EQ(item.NameInitial, "jj");
    EXPECT_EQ(item.NormalPrice, 3000);
    EXPECT_EQ(item.MemberPrice, 2500);
    EXPECT_EQ(item.Sort, 7);
    EXPECT_EQ(item.ColorKey, "blue1");
    EXPECT_EQ(item.Remark, "备注");
    EXPECT_FALSE(item.Enabled) << "an edit keeps the switch";
    EXPECT_EQ(item.CreatedAt, kStart);
    EXPECT_EQ(item.UpdatedAt, kStart + std::chrono::minutes(10));

    clock_.Advance(std::chrono::minutes(1));
    ASSERT_TRUE(repo_->UpdatePinyin(id, "x", "y"));
    item = repo_->FindByID(id).value().value();
    EXPECT_EQ(item.NamePinyin, "x");
    EXPECT_EQ(item.Name, "精剪");
    EXPECT_EQ(item.UpdatedAt, kStart + std::chrono::minutes(11));

    EXPECT_TRUE(repo_->Update(999, {"无", "", "", 1, 1, 0, "", ""})) << "a missing id is no error";
}

TEST_P(ConsumeItemRepositoryTest, APartialReorderMovesOnlyTheNamedItems) {
    std::vector<uint64_t> ids;
    // Sorts start at 10, clear of the 0 and 1 that the reorder hands out, so a moved item cannot
    // be mistaken for an untouched one.
    for (int i = 0; i < 8; ++i) ids.push_back(Add("项目" + std::to_string(i), 10 + i));
    const uint64_t seven = ids[6], three = ids[2];
    ASSERT_TRUE(repo_->Reorder({seven, three}));
    for (size_t i = 0; i < ids.size(); ++i) {
        // The item at index 6 expects 0 and the one at index 2 expects 1; the others keep their
        // sort, such as 15 at index 5.
        const int64_t want = ids[i] == seven ? 0 : ids[i] == three ? 1 : 10 + static_cast<int64_t>(i);
        EXPECT_EQ(SortOf(ids[i]), want) << "item " << i;
    }
}

TEST_P(ConsumeItemRepositoryTest, MissingPinyinListsNamedItemsWithoutKeysByID) {
    // b is created before a, so the expected {b, a} follows the ids.
    const uint64_t b = Add("乙"), a = Add("甲"), keyed = Add("丙");
    Add("");
    ASSERT_TRUE(repo_->UpdatePinyin(keyed, "bing", "b"));
    const uint64_t gone = Add("丁");
    ASSERT_EQ(repo_->Delete(gone).value(), 1);
    std::vector<uint64_t> got;
    auto missing = repo_->ListMissingPinyin().value();
    for (const auto& i : missing) got.push_back(i.ID);
    EXPECT_EQ(got, (std::vector<uint64_t>{b, a}));
}

TL_INSTANTIATE_FOR_ENGINES(ConsumeItemRepositoryTest);

}  // namespace
}  // namespace tellam::repository
