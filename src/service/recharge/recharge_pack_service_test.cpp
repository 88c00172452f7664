/*
 * Runs the pack service against a migrated database, on each engine the suite is instantiated for.
 * Packs are made through the service, while the repository is used directly for what the service
 * doesn't offer, such as finding an id by name or blanking the pinyin keys. The tests cover name
 * clashes, edits, reorders, missing packs, simultaneous creates and the pinyin backfill.
 */
#include "service/recharge/recharge_pack_service.h"

#include <gtest/gtest.h>

#include "testing/migrated_database.h"
#include "testing/name_race.h"

namespace tellam::service {
namespace {

using model::RechargePack;

class RechargePackServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = repository::NewRechargePackRepository(tdb_.db, clock_);
        packs_ = NewRechargePackService(repo_);
    }

    // Create returns a status without the id, so the pack is looked up again by its name. Gives 0
    // if it can't be found.
    uint64_t Add(const std::string& name, int64_t recharge = 10000, int64_t gift = 1000) {
        auto st = packs_->Create({name, recharge, gift, 0, ""});
        EXPECT_TRUE(st) << st.error().Text();
        auto found = repo_->FindByName(name);
        return found && *found ? (*found)->ID : 0;
    }

    // For packs known to exist: value() is taken without a check, so tests of a missing pack call
    // GetByID themselves.
    RechargePack Get(uint64_t id) { return packs_->GetByID(id).value(); }

    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<repository::RechargePackRepository> repo_;
    std::shared_ptr<RechargePackService> packs_;
};

TEST_P(RechargePackServiceTest, ANewPackIsOnWithItsKeysAndListedAfterSmallerSorts) {
    ASSERT_TRUE(packs_->Create({"充500送80", 50000, 8000, 2, "大额"}));
    // Made second but with sort 0, so the list order below can't be explained by the order of
    // creation.
    const uint64_t id = Add("充100送10");
    auto pack = Get(id);
    EXPECT_TRUE(pack.Enabled);
    EXPECT_EQ(pack.NamePinyin, "chong100song10");
    EXPECT_EQ(pack.NameInitial, "c100s10");
    EXPECT_EQ(pack.RechargeAmt, 10000);
    EXPECT_EQ(pack.GiftAmt, 1000);
    auto page = packs_->List({}).value();
    ASSERT_EQ(page.List.size(), 2u);
    EXPECT_EQ(page.List[0].ID, id) << "sort 0 before sort 2";
    EXPECT_EQ(page.List[1].Remark, "大额");
}

TEST_P(RechargePackServiceTest, ANameIsHeldByLivePacksEnabledOrNotAndFreedByDelete) {
    const uint64_t off = Add("充100送10");
    // Switching a pack off doesn't release its name; the deletion further down does.
    ASSERT_TRUE(packs_->SetEnabled(off, false));
    auto again = packs_->Create({"充100送10", 20000, 0, 0, ""});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().Is(ErrRechargePackNameTaken));

    ASSERT_TRUE(packs_->Delete(off));
    const uint64_t fresh = Add("充100送10", 20000, 0);
    ASSERT_NE(fresh, 0u) << "a deleted pack's name is free again";
    EXPECT_NE(fresh, off);
}

TEST_P(RechargePackServiceTest, UpdateChecksOnlyANewNameAndKeepsTheSwitch) {
    const uint64_t a = Add("充100送10"), b = Add("充200送30");
    ASSERT_TRUE(packs_->SetEnabled(a, false));
    // Blanks the stored keys behind the service's back, so the check below shows that Update
    // writes them afresh even when the name stays the same.
    ASSERT_TRUE(repo_->UpdatePinyin(a, "", ""));

    ASSERT_TRUE(packs_->Update(a, {"充100送10", 10000, 1500, 3, "加赠"})) << "its own name needs no check";
    auto pack = Get(a);
    EXPECT_EQ(pack.GiftAmt, 1500);
    EXPECT_EQ(pack.Sort, 3);
    EXPECT_EQ(pack.Remark, "加赠");
    EXPECT_EQ(pack.NamePinyin, "chong100song10") << "keys are recomputed also for an unchanged name";
    EXPECT_FALSE(pack.Enabled);

    auto clash = packs_->Update(a, {"充200送30", 10000, 0, 0, ""});
    ASSERT_FALSE(clash);
    EXPECT_TRUE(clash.error().Is(ErrRechargePackNameTaken));
    // The refused edit must leave the row as it was.
    EXPECT_EQ(Get(a).Name, "充100送10");

    ASSERT_TRUE(packs_->Update(b, {"新春套餐", 20000, 3000, 0, ""}));
    EXPECT_EQ(Get(b).NameInitial, "xctc");
}

TEST_P(RechargePackServiceTest, ReorderIsCheckedBeforeAnythingMoves) {
    const uint64_t a = Add("A"), b = Add("B"), c = Add("C"), gone = Add("D");
    ASSERT_TRUE(packs_->Delete(gone));
    struct Case {
        const char* name;
        std::vector<uint64_t> ids;
        const Error& error;
    };
    // The first fault met decides the error: in {c, c, 0} the repeat comes before the zero. Ids
    // that pass this check are then looked up, where an unknown and a deleted pack give the same
    // answer.
    const std::vector<Case> cases{
        {"empty", {}, ErrReorderListEmpty},
        {"zero id", {c, 0}, ErrRechargePackIDRequired},
        {"repeated", {c, c}, ErrRechargePackIDRepeated},
        {"zero before a repeat is met later", {c, c, 0}, ErrRechargePackIDRepeated},
        {"unknown id", {c, 404}, ErrRechargePackNotFound},
        {"deleted pack", {c, gone}, ErrRechargePackNotFound},
    };
    for (const auto& cs : cases) {
        auto st = packs_->Reorder(cs.ids);
        ASSERT_FALSE(st) << cs.name;
        EXPECT_TRUE(st.error().Is(cs.error)) << cs.name << ": " << st.error().Text();
        EXPECT_EQ(Get(c).Sort, 0) << cs.name << ": nothing moved";
    }
    ASSERT_TRUE(packs_->Update(a, {"A", 10000, 0, 9, ""}));
    // Sorts are places in the list counted from 0, so c gets 0 and b gets 1, while a keeps the 9
    // set just before.
    ASSERT_TRUE(packs_->Reorder({c, b}));
    EXPECT_EQ(Get(c).Sort, 0);
    EXPECT_EQ(Get(b).Sort, 1);
    EXPECT_EQ(Get(a).Sort, 9) << "a pack not named keeps its sort";
}

TEST_P(RechargePackServiceTest, MissingPacksAreReportedByEveryCallThatNamesOne) {
    const uint64_t id = Add("A");
    ASSERT_TRUE(packs_->Delete(id));
    auto get = packs_->GetByID(id);
    ASSERT_FALSE(get);
    EXPECT_TRUE(get.error().Is(ErrRechargePackNotFound));
    // The calls run while the list is being built, all on the deleted pack; the loop then just
    // checks the stored results.
    const std::vector<std::pair<const char*, Status>> calls{
        {"update", packs_->Update(id, {"B", 10000, 0, 0, ""})},
        {"switch", packs_->SetEnabled(id, true)},
        {"second delete", packs_->Delete(id)},
    };
    for (const auto& [name, st] : calls) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrRechargePackNotFound)) << name;
    }
}

TEST_P(RechargePackServiceTest, OneOfTwoCreatesOfOneNameAtOnceIsRefusedAsTaken) {
    // Four attempts at one name give one pack and three refusals. A loser may be stopped by the
    // look-up or by the unique index, and both must read as the name being taken.
    auto outcome = testing::RaceForOneName(
        4, [&] { return packs_->Create({"充100送10", 10000, 0, 0, ""}); }, ErrRechargePackNameTaken);
    EXPECT_EQ(outcome.made, 1);
    EXPECT_EQ(outcome.taken, 3);
}

TEST_P(RechargePackServiceTest, BackfillFillsOnlyPacksWithoutKeys) {
    const uint64_t a = Add("充100送10"), b = Add("新春");
    // Create has already stored keys for both packs, so the first run has nothing to fill and
    // counts 0.
    auto none = packs_->BackfillPinyin();
    EXPECT_TRUE(none.Outcome);
    EXPECT_EQ(none.Count, 0);

    // Emptying the keys of both packs makes them look like rows stored without any, so the next
    // run counts 2.
    ASSERT_TRUE(repo_->UpdatePinyin(a, "", ""));
    ASSERT_TRUE(repo_->UpdatePinyin(b, "", ""));
    auto filled = packs_->BackfillPinyin();
    EXPECT_TRUE(filled.Outcome);
    EXPECT_EQ(filled.Count, 2);
    EXPECT_EQ(Get(a).NamePinyin, "chong100song10");
    EXPECT_EQ(Get(b).NameInitial, "xc");
}

TL_INSTANTIATE_FOR_ENGINES(RechargePackServiceTest);

}  // namespace
}  // namespace tellam::service
