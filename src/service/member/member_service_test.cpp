/*
 * Runs MemberService through real repositories on a migrated database, so the tests cover the
 * rules and the stored rows together. The fixture builds the service, picks an existing level and
 * offers helpers that create members and bills. Member times come from a fake clock, which makes
 * list order and the statistics window exact. Raw SQL sets up states the service offers no method
 * for, such as a balance, points or a dropped table.
 */
#include "service/member/member_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "model/dates.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using model::Member;
using namespace std::chrono_literals;

class MemberServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the rest of the setup is skipped, because the repositories need
        // tdb_.db.
        if (!Ready()) return;
        levelRepo_ = repository::NewMemberLevelRepository(tdb_.db, base::SystemClock());
        // The member repository gets the fake clock, so creation times follow clock_; the
        // statistics test depends on this. The level repository is shared with the fixture, so
        // tests can compare against the same list.
        svc_ = NewMemberService(repository::NewMemberRepository(tdb_.db, clock_), levelRepo_,
                                repository::NewBillRepository(tdb_.db, base::SystemClock()), clock_);
        auto levels = levelRepo_->List();
        // Nothing here inserts a level, so the migrated database must already contain one.
        ASSERT_TRUE(levels && !levels->empty());
        level_ = levels->front();
    }

    // Uses EXPECT because ASSERT macros work only in functions that return void. After a failure
    // the test goes on with a blank member.
    Member Create(std::string phone, std::string nickname = "张三") {
        MemberCreateRequest in;
        in.Nickname = std::move(nickname);
        in.Phone = std::move(phone);
        in.LevelID = level_.ID;
        auto m = svc_->Create(in, 1);
        EXPECT_TRUE(m) << m.error().Text();
        // Gives consecutive members different creation times, so newest-first order is never a
        // tie.
        clock_.Advance(1s);
        return m ? *m : Member{};
    }

    // Writes the column directly, which also allows the negative balance the delete test needs.
    void SetBalance(uint64_t id, int64_t fen) {
        ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `balance` = ? WHERE `id` = ?", {fen, id}));
    }

    // Inserts past the service and takes any status, so a test can mix bills that count with bills
    // that don't.
    void AddBill(uint64_t member, std::string status) {
        model::Bill b;
        b.MemberID = member;
        b.Status = model::BillStatus(status);
        b.AdminID = 1;
        ASSERT_TRUE(model::Insert(*tdb_.db, b, base::SystemClock().Now()));
    }

    static MemberListQuery FirstPage() {
        MemberListQuery q;
        q.Page = 1;
        q.PageSize = 10;
        return q;
    }

    // Declared before svc_, which holds a reference to it: fields are destroyed in reverse order,
    // so the clock outlives the service. It starts at 10:00 local time on 31 March 2026.
    base::FakeClock clock_{model::LocalMidnight(2026, 3, 31) + 10h};
    std::shared_ptr<repository::MemberLevelRepository> levelRepo_;
    std::shared_ptr<MemberService> svc_;
    model::MemberLevel level_;
};

TEST_P(MemberServiceTest, CreateFillsDefaultsKeysAndLevel) {
    MemberCreateRequest in;
    in.Phone = "13800000001";
    in.Nickname = "张三";
    in.LevelID = level_.ID;
    in.Birthday = "1990-05-01";
    auto m = svc_->Create(in, 1);
    ASSERT_TRUE(m) << m.error().Text();
    EXPECT_EQ(m->Gender, "secret");
    EXPECT_EQ(m->NicknamePinyin, "zhangsan");
    EXPECT_EQ(m->NicknameInitial, "zs");
    ASSERT_TRUE(m->Level);
    EXPECT_EQ(m->Level->ID, level_.ID);
    EXPECT_EQ(m->Balance, 0);
    EXPECT_EQ(m->ConsumeCount, 0);
    EXPECT_EQ(m->AdminID, 1u);

    // The returned member was built in memory; reading it back shows that the birthday reached the
    // database.
    auto stored = svc_->GetByID(m->ID);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_EQ(model::FormatDate(*stored->Birthday), "1990-05-01");

    in.Phone = "13800000002";
    // An empty nickname is accepted here and yields empty keys, and an empty birthday must read
    // back as absent, not as some default date.
    in.Nickname.clear();
    in.Birthday.clear();
    auto empty = svc_->Create(in, 1);
    ASSERT_TRUE(empty) << empty.error().Text();
    EXPECT_EQ(empty->NicknamePinyin, "");
    EXPECT_FALSE(svc_->GetByID(empty->ID)->Birthday);
}

TEST_P(MemberServiceTest, CreateChecksTheLevelBeforeThePhoneAndTheDateLast) {
    Create("13800000001");
    MemberCreateRequest in;
    in.Phone = "13800000001";
    // Both the level and the phone are wrong in this request, so the error that comes back shows
    // which check runs first.
    in.LevelID = 99999;
    EXPECT_TRUE(svc_->Create(in, 0).error().Is(ErrMemberLevelNotFound));
    in.LevelID = level_.ID;
    EXPECT_TRUE(svc_->Create(in, 0).error().Is(ErrMemberPhoneTaken));
    in.Phone = "13800000002";
    // Well formed but not a day of the calendar, so parsing has to refuse it.
    in.Birthday = "1990-02-30";
    auto bad = svc_->Create(in, 0);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().Is(model::ErrInvalidDate));
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the prefix. The check above it shows that the wrapped cause can still be matched.
    EXPECT_EQ(bad.error().Text().rfind("生日格式无效: ", 0), 0u) << bad.error().Text();
    // The one member is the one created at the top of the test.
    EXPECT_EQ(svc_->List(FirstPage())->Total, 1) << "nothing written by the failures";
}

// The deleted member must no longer hold the phone, and its old id must not lead to the new
// member.
TEST_P(MemberServiceTest, APhoneFreedByDeleteCanBeUsedAgain) {
    Member old = Create("13800000001");
    ASSERT_TRUE(svc_->Delete(old.ID));
    Create("13800000001", "新人");
    EXPECT_TRUE(svc_->GetByID(old.ID).error().Is(ErrMemberNotFound));
}

TEST_P(MemberServiceTest, ProfileUpdateLooksUpOnlyAChangedPhone) {
    Member a = Create("13800000001");
    Member b = Create("13800000002", "李四");
    // The phone is the member's own. If it were looked up, the member itself would be found and
    // the update refused.
    MemberUpdateProfileRequest in{a.ID, "", "13800000001", "wx", model::Gender(""), ""};
    ASSERT_TRUE(svc_->UpdateProfile(in));
    auto got = *svc_->GetByID(a.ID);
    EXPECT_EQ(got.NicknamePinyin, "");
    EXPECT_EQ(got.NicknameInitial, "");
    EXPECT_EQ(got.Gender, "secret");
    EXPECT_EQ(got.WechatID, "wx");

    // The same request aimed at the second member now changes its phone to one the first member
    // holds, so the lookup runs and refuses it.
    in.ID = b.ID;
    EXPECT_TRUE(svc_->UpdateProfile(in).error().Is(ErrMemberPhoneTaken));

    // A birthday given and then left empty is cleared.
    ASSERT_TRUE(svc_->UpdateProfile({b.ID, "李四", "13800000002", "", model::Gender("male"), "2000-01-01"}));
    EXPECT_TRUE(svc_->GetByID(b.ID)->Birthday);
    ASSERT_TRUE(svc_->UpdateProfile({b.ID, "李四", "13800000002", "", model::Gender("male"), ""}));
    EXPECT_FALSE(svc_->GetByID(b.ID)->Birthday);
}

TEST_P(MemberServiceTest, WritesToAMissingMemberFail) {
    Member gone = Create("13800000001");
    ASSERT_TRUE(svc_->Delete(gone.ID));
    // Covers an id that existed and was deleted as well as one that was never given out; both must
    // fail alike.
    for (uint64_t id : {gone.ID, uint64_t{424242}}) {
        EXPECT_TRUE(svc_->UpdateRemark(id, "x").error().Is(ErrMemberNotFound));
        MemberUpdateProfileRequest profile;
        // Only the id is set, since the existence check comes before the other fields are used.
        profile.ID = id;
        EXPECT_TRUE(svc_->UpdateProfile(profile).error().Is(ErrMemberNotFound));
        EXPECT_TRUE(svc_->UpdateLevel(id, level_.ID).error().Is(ErrMemberNotFound));
        EXPECT_TRUE(svc_->Delete(id).error().Is(ErrMemberNotFound));
    }
}

TEST_P(MemberServiceTest, DeleteNeedsAZeroBalance) {
    Member m = Create("13800000001");
    SetBalance(m.ID, 1);
    EXPECT_TRUE(svc_->Delete(m.ID).error().Is(ErrMemberHasBalance));
    SetBalance(m.ID, -1);
    EXPECT_TRUE(svc_->Delete(m.ID).error().Is(ErrMemberHasBalance));
    SetBalance(m.ID, 0);
    // With the balance back at 0, leftover points must not stop the delete.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `points` = 50 WHERE `id` = ?", {m.ID}));
    EXPECT_TRUE(svc_->Delete(m.ID));
}

TEST_P(MemberServiceTest, RemarkAndLevelChanges) {
    Member m = Create("13800000001");
    ASSERT_TRUE(svc_->UpdateRemark(m.ID, "常客"));
    EXPECT_EQ(svc_->GetByID(m.ID)->Remark, "常客");
    EXPECT_TRUE(svc_->UpdateLevel(m.ID, 99999).error().Is(ErrMemberLevelNotFound));
    // Sets the level the member already has, so an update that changes nothing must still succeed.
    ASSERT_TRUE(svc_->UpdateLevel(m.ID, level_.ID));
}

TEST_P(MemberServiceTest, ListCountsNormalBillsAndSurvivesAFailedCount) {
    // The second member is created a second later and so comes first in the list: List[0] is b and
    // List[1] is a.
    Member a = Create("13800000001"), b = Create("13800000002");
    AddBill(a.ID, "normal");
    AddBill(a.ID, "normal");
    AddBill(a.ID, "refund");
    AddBill(b.ID, "canceled");

    auto page = svc_->List(FirstPage());
    ASSERT_TRUE(page) << page.error().Text();
    ASSERT_EQ(page->List.size(), 2u);
    EXPECT_EQ(page->List[0].ID, b.ID);
    EXPECT_EQ(page->List[0].ConsumeCount, 0);
    // Of the first member's three bills the refund is left out, which gives 2; the other member's
    // single canceled bill gives 0.
    EXPECT_EQ(page->List[1].ConsumeCount, 2);
    // An unloaded level would be shown as a default one with id 0.
    EXPECT_NE(page->List[1].Level.ID, 0u);

    // Makes the bill count fail while the member query still works. The first member's count drops
    // from 2 to 0 and both rows stay.
    ASSERT_TRUE(tdb_.db->Exec("DROP TABLE `bills`"));
    page = svc_->List(FirstPage());
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->List.size(), 2u);
    EXPECT_EQ(page->List[1].ConsumeCount, 0);
}

TEST_P(MemberServiceTest, ListAllAppliesOnlyKeywordAndLevel) {
    Create("13800000001");
    Create("13800000002");
    MemberExportRequest q;
    q.Keyword = "138";
    // Neither member has a birthday or any balance, so applying this filter or the next would
    // empty the result.
    q.BirthdayMonth = 5;
    q.BalanceMin = 100;
    auto all = svc_->ListAll(q);
    ASSERT_TRUE(all) << all.error().Text();
    EXPECT_EQ(all->size(), 2u);
}

TEST_P(MemberServiceTest, StatsListEveryLevelAndCountFromLocalMidnight) {
    const model::TimePoint today = model::LocalMidnight(2026, 3, 31);
    // The window for 31 March starts at midnight on 1 March. This member falls one second before
    // it and the next exactly on it, which pins the boundary.
    clock_.Set(model::LocalMidnight(2026, 3, 1) - 1s);
    Create("13800000001");
    clock_.Set(model::LocalMidnight(2026, 3, 1));
    Member inWindow = Create("13800000002");
    clock_.Set(today);
    Create("13800000003");
    // Level id 0 moves this member to the unassigned group, and its 300 is the whole balance of
    // the statistics.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `level_id` = 0, `balance` = 300 WHERE `id` = ?", {inWindow.ID}));

    // Late in the day the count must still start at midnight: 3 members in total, 1 from today, 2
    // inside the window.
    auto s = svc_->Stats(today + 23h);
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->Total, 3);
    EXPECT_EQ(s->NewToday, 1);
    EXPECT_EQ(s->NewLast30Days, 2);
    EXPECT_EQ(s->TotalBalance, 300);
    auto levels = *levelRepo_->List();
    ASSERT_EQ(s->ByLevel.size(), levels.size() + 1);
    EXPECT_EQ(s->ByLevel.front().LevelID, levels.front().ID);
    EXPECT_EQ(s->ByLevel.front().Count, 2);
    // Levels without members must still be listed, with a count of 0.
    for (size_t i = 1; i < levels.size(); ++i) EXPECT_EQ(s->ByLevel[i].Count, 0);
    const auto& unassigned = s->ByLevel.back();
    EXPECT_EQ(unassigned.LevelID, 0u);
    EXPECT_EQ(unassigned.Name, "未分配等级");
    EXPECT_EQ(unassigned.DiscountBasisPoints, 0);
    EXPECT_EQ(unassigned.Count, 1);
    EXPECT_EQ(unassigned.Balance, 300);

    // No WHERE clause: every member gets a real level again, so the extra row has to disappear.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `level_id` = ?", {level_.ID}));
    EXPECT_EQ(svc_->Stats(today)->ByLevel.size(), levels.size()) << "no unassigned row without such members";
}

// TEST_P only defines the tests; they run with the parameters supplied here.
TL_INSTANTIATE_FOR_ENGINES(MemberServiceTest);

}  // namespace
}  // namespace tellam::service
