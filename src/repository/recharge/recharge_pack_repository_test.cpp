/*
 * Checks the pack repository on a migrated database with a fake clock. Packs are created through
 * the repository itself, and each test then changes them and reads them back to see which rows and
 * columns moved. The cases cover sort order and paging, the effect of a soft delete on the reads,
 * edits that must leave other columns alone, and partial reordering.
 */
#include "repository/recharge/recharge_pack_repository.h"

#include <gtest/gtest.h>

#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::RechargePack;
using std::chrono::system_clock;

const system_clock::time_point kStart{std::chrono::seconds(1714528800)};  // 2024-05-01 10:00 +08:00

class RechargePackRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = NewRechargePackRepository(tdb_.db, clock_);
    }

    // Returns the id that `Create` put into the pack. Later calls get higher ids, which the tests
    // use to predict the order among equal sort numbers.
    uint64_t Add(std::string name, int64_t sort = 0) {
        RechargePack pack;
        pack.Name = std::move(name);
        pack.RechargeAmt = 10000;
        pack.GiftAmt = 1000;
        pack.Sort = sort;
        pack.Enabled = false;  // the repository starts every pack on, whatever it is given
        auto st = repo_->Create(pack);
        EXPECT_TRUE(st) << st.error().Text();
        return pack.ID;
    }

    // When the list fails, the failure is recorded, the result is empty and `total` is left
    // untouched.
    std::vector<uint64_t> Ids(const RechargePackQuery& q, int64_t* total = nullptr) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<uint64_t> out;
        if (!page) return out;
        for (const auto& p : page->Rows) out.push_back(p.ID);
        if (total) *total = page->Total;
        return out;
    }

    // For a pack that is absent, `value()` on the empty optional throws, which fails the test at
    // once.
    RechargePack Get(uint64_t id) { return repo_->FindByID(id).value().value(); }

    // Declared before `repo_`, which refers to it, so that it is destroyed after the repository.
    base::FakeClock clock_{kStart};
    std::shared_ptr<RechargePackRepository> repo_;
};

TEST_P(RechargePackRepositoryTest, ListsBySortThenIDAndPages) {
    // The ids rise in the order b, a, c, off, gone. Sort 0 holds `a` and `off`, sort 1 holds `b`
    // and `c`, so the live packs list as a, off, b, c.
    const uint64_t b = Add("B", 1), a = Add("A", 0), c = Add("C", 1), off = Add("停用", 0), gone = Add("删除", 0);
    // A new pack is always enabled, so a disabled one has to be switched off afterwards.
    ASSERT_TRUE(repo_->SetEnabled(off, false));
    ASSERT_EQ(repo_->Delete(gone).value(), 1);

    struct Case {
        const char* name;
        RechargePackQuery q;
        std::vector<uint64_t> ids;
    };
    // Each query is a page and a page size. Page 2 of size 3 skips three of the four packs and
    // leaves `c`; page 5 of size 2 starts at offset 8, past the end. The huge page number must
    // give an empty page instead of an overflowing offset.
    const std::vector<Case> cases{
        {"every pack, disabled too, equal sorts by id", {0, 0}, {a, off, b, c}},
        {"no page size: no paging whatever the page", {3, 0}, {a, off, b, c}},
        {"page 0 reads as the first", {0, 3}, {a, off, b}},
        {"second page", {2, 3}, {c}},
        {"past the end", {5, 2}, {}},
        {"offset too large to compute", {INT64_MAX, 100}, {}},
    };
    for (const auto& cs : cases) {
        // Starts at −1, which no count can be, so a total that was never filled in cannot pass.
        int64_t total = -1;
        EXPECT_EQ(Ids(cs.q, &total), cs.ids) << cs.name;
        EXPECT_EQ(total, 4) << cs.name << ": the total counts every live pack";
    }
}

TEST_P(RechargePackRepositoryTest, DeletedPacksVanishFromEveryReadAndFreeTheirName) {
    const uint64_t live = Add("充100送10"), gone = Add("充200送30");
    clock_.Advance(std::chrono::seconds(90));
    ASSERT_EQ(repo_->Delete(gone).value(), 1);
    // The second delete finds no live row, so it reports 0 changed rows and no error.
    EXPECT_EQ(repo_->Delete(gone).value(), 0);

    EXPECT_FALSE(repo_->FindByID(gone).value());
    EXPECT_FALSE(repo_->FindByName("充200送30").value());
    // Of a deleted id, a live one and one that was never used, only the live pack comes back. An
    // empty list of ids gives no packs rather than all of them.
    auto found = repo_->FindByIDs({gone, live, 999}).value();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ID, live);
    EXPECT_TRUE(repo_->FindByIDs({}).value().empty());
    EXPECT_EQ(repo_->ListMissingPinyin().value().size(), 1u) << "only the live pack lacks keys";

    // The name can be used again after the delete, and the lookup must find the new row and not
    // the old one.
    const uint64_t again = Add("充200送30");
    EXPECT_EQ(repo_->FindByName("充200送30").value()->ID, again);
    EXPECT_TRUE(Get(live).Enabled) << "new packs start on";
}

TEST_P(RechargePackRepositoryTest, EditsAndSwitchesTouchOnlyTheirOwnColumns) {
    const uint64_t id = Add("充100送10", 4);
    clock_.Advance(std::chrono::minutes(5));
    ASSERT_TRUE(repo_->SetEnabled(id, false));
    clock_.Advance(std::chrono::minutes(5));
    // The values follow the struct's field order: name, pinyin, initials, recharge amount, gift
    // amount, sort, remark.
    ASSERT_TRUE(repo_->Update(id, {"充300送50", "chong300song50", "c300s50", 30000, 5000, 7, "节日"}));

    auto pack = Get(id);
    EXPECT_EQ(pack.Name, "充300送50");
    EXPECT_EQ(pack.NamePinyin, "chong300song50");
    EXPECT_EQ(pack.NameInitial, "c300s50");
    EXPECT_EQ(pack.RechargeAmt, 30000);
    EXPECT_EQ(pack.GiftAmt, 5000);
    EXPECT_EQ(pack.Sort, 7);
    EXPECT_EQ(pack.Remark, "节日");
    EXPECT_FALSE(pack.Enabled) << "an edit keeps the switch";
    EXPECT_EQ(pack.CreatedAt, kStart);
    // Two steps of five minutes have passed by the time of the edit, so the update time is the
    // start plus ten. The creation time does not move.
    EXPECT_EQ(pack.UpdatedAt, kStart + std::chrono::minutes(10));

    ASSERT_TRUE(repo_->UpdatePinyin(id, "x", "y"));
    pack = Get(id);
    EXPECT_EQ(pack.NamePinyin, "x");
    EXPECT_EQ(pack.NameInitial, "y");
    EXPECT_EQ(pack.Name, "充300送50");
    EXPECT_EQ(pack.RechargeAmt, 30000);
}

TEST_P(RechargePackRepositoryTest, AReorderMovesOnlyTheNamedPacks) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(Add("套餐" + std::to_string(i), 10 + i));
    // The sorts start as 10 to 14. Positions in the list become the new sorts, so packs 4, 1 and 2
    // get 0, 1 and 2, while packs 0 and 3 keep 10 and 13. `want` holds these in order of creation.
    ASSERT_TRUE(repo_->Reorder({ids[4], ids[1], ids[2]}));
    const std::vector<int64_t> want{10, 1, 2, 13, 0};
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Get(ids[i]).Sort, want[i]) << "pack " << i;
    // An empty query has page size 0 and so lists all the packs, now by the new sorts 0, 1, 2, 10,
    // 13.
    EXPECT_EQ(Ids({}), (std::vector<uint64_t>{ids[4], ids[1], ids[2], ids[0], ids[3]}));
}

TEST_P(RechargePackRepositoryTest, MissingPinyinListsNamedPacksWithoutKeysByID) {
    // `b` is created before `a`, so ordering by id gives b, a. The third pack receives keys and
    // the unnamed one below has no name, so neither is listed.
    const uint64_t b = Add("乙"), a = Add("甲"), keyed = Add("丙");
    Add("");
    ASSERT_TRUE(repo_->UpdatePinyin(keyed, "bing", "b"));
    std::vector<uint64_t> got;
    auto missing = repo_->ListMissingPinyin().value();
    for (const auto& p : missing) got.push_back(p.ID);
    EXPECT_EQ(got, (std::vector<uint64_t>{b, a}));
}

TL_INSTANTIATE_FOR_ENGINES(RechargePackRepositoryTest);

}  // namespace
}  // namespace tellam::repository
