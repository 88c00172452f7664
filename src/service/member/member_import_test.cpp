/*
 * Runs member imports against a migrated database and checks both the result given for a row and
 * what ends up stored. The fixture builds the member service over real repositories and a fake
 * clock, and keeps the member repository so that a test can look a member up by phone without
 * going through the service. One helper builds the rows and works the row number into their texts,
 * which ties a stored member to its row. The last test needs no database and covers how an error
 * becomes a row's reason.
 */
#include "service/member/member_import.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "model/dates.h"
#include "model/record_store.h"
#include "service/member/member_service.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;

// Nickname and remark come from the row number, so row 2 gives 会员2 and 备注2. Arguments left out
// stay empty, which is how the tests reach the import's defaults for level and gender.
MemberImportRow Row(int64_t no, std::string phone, std::string level = {}, std::string birthday = {},
                    std::string gender = {}) {
    MemberImportRow r;
    r.RowNo = no;
    r.Nickname = "会员" + std::to_string(no);
    r.Phone = std::move(phone);
    r.LevelName = std::move(level);
    r.Birthday = std::move(birthday);
    r.Gender = model::Gender(gender);
    r.Remark = "备注" + std::to_string(no);
    return r;
}

class MemberImportTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        members_ = repository::NewMemberRepository(tdb_.db, clock_);
        svc_ = NewMemberService(members_, repository::NewMemberLevelRepository(tdb_.db, base::SystemClock()),
                                repository::NewBillRepository(tdb_.db, base::SystemClock()), clock_);
    }

    uint64_t AddLevel(std::string name, int64_t sort) {
        model::MemberLevel l;
        l.Name = std::move(name);
        l.Sort = sort;
        EXPECT_TRUE(model::Insert(*tdb_.db, l, base::SystemClock().Now()));
        return l.ID;
    }

    std::optional<model::Member> ByPhone(const std::string& phone) {
        auto m = members_->FindByPhone(phone);
        // A failed query fails the test here, while a phone that nobody has is a good result
        // holding nothing. The caller gets nullopt in both cases.
        EXPECT_TRUE(m);
        return m ? *m : std::nullopt;
    }

    base::FakeClock clock_{model::LocalMidnight(2026, 3, 31) + 10h};
    std::shared_ptr<repository::MemberRepository> members_;
    std::shared_ptr<MemberService> svc_;
};

TEST_P(MemberImportTest, CreatesEachRowOnItsOwnAndGivesEachItsReason) {
    const uint64_t gold = AddLevel("金卡", 5);
    // Sort -1 puts this level below 金卡, so an imported row without a level name must land on it.
    const uint64_t lowest = AddLevel("体验", -1);
    MemberCreateRequest existing;
    existing.Phone = "13800000009";
    existing.LevelID = gold;
    ASSERT_TRUE(svc_->Create(existing, 0));

    // Numbers start at 2 because row 1 of a sheet holds the headers. Row 8 follows four bad rows,
    // so its success shows that a failure neither stops the import nor undoes the others.
    const std::vector<MemberImportRow> rows = {
        Row(2, "13800000001", "", "1990-01-01", "male"),
        Row(3, "13800000002", "金卡"),
        Row(4, "13800000003", "银卡"),
        Row(5, "13800000001"),  // the same phone as row 2
        Row(6, "13800000009"),  // a live member's phone
        Row(7, "13800000004", "", "1990-02-30"),
        Row(8, "13800000005"),
    };
    auto results = svc_->Import(rows, 7);
    ASSERT_TRUE(results) << results.error().Text();
    ASSERT_EQ(results->size(), rows.size());
    const std::vector<std::pair<bool, std::string>> want = {
        {true, ""},
        {true, ""},
        {false, "会员等级“银卡”不存在"},
        {false, "该手机号已存在会员档案"},
        {false, "该手机号已存在会员档案"},
        {false, "生日格式无效: 日期格式不正确，应为有效的年-月-日（YYYY-MM-DD）"},
        {true, ""},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((*results)[i].RowNo, rows[i].RowNo);
        EXPECT_EQ((*results)[i].Success, want[i].first) << i;
        EXPECT_EQ((*results)[i].Reason, want[i].second) << i;
    }

    auto first = ByPhone("13800000001");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->LevelID, lowest) << "no level name: the level of the lowest sort";
    EXPECT_EQ(first->Gender, "male");
    EXPECT_EQ(first->Birthday, model::LocalMidnight(1990, 1, 1));
    EXPECT_EQ(first->Nickname, "会员2");
    EXPECT_EQ(first->Remark, "备注2");
    EXPECT_EQ(first->AdminID, 7u);
    EXPECT_EQ(ByPhone("13800000002")->LevelID, gold);
    // Row 8 gave no gender, which is stored as secret.
    EXPECT_EQ(ByPhone("13800000005")->Gender, "secret");
    // A refused row leaves no member behind.
    EXPECT_FALSE(ByPhone("13800000003"));
    EXPECT_FALSE(ByPhone("13800000004"));
}

TEST_P(MemberImportTest, WithoutLevelsEveryRowFailsAlike) {
    ASSERT_TRUE(tdb_.db->Exec("DELETE FROM `member_levels`", {}));
    auto results = svc_->Import({Row(2, "13800000001"), Row(3, "13800000002", "普通会员")}, 1);
    ASSERT_TRUE(results);
    for (const auto& r : *results) {
        EXPECT_FALSE(r.Success);
        // Row 3 names a level and still gets this reason, not one about the name: the empty level
        // table decides first.
        EXPECT_EQ(r.Reason, ErrNoMemberLevels.Text());
    }
    EXPECT_FALSE(ByPhone("13800000001"));
}

TL_INSTANTIATE_FOR_ENGINES(MemberImportTest);

TEST(MemberImportReason, NamesTheFixedErrorsByIdentity) {
    // The outer text is dropped once a fixed error is found inside, even two wraps deep as in the
    // next case.
    EXPECT_EQ(memberImportReason(Error::Wrap("创建会员失败", ErrMemberPhoneTaken)), "该手机号已存在会员档案");
    EXPECT_EQ(memberImportReason(Error::Wrap("外层", Error::Wrap("内层", ErrMemberLevelNotFound))), "所选会员等级不存在");
    // The same words under another identity are an ordinary error: its full text.
    EXPECT_EQ(memberImportReason(Error::Wrap("数据库", Error::New("该手机号已存在会员档案"))), "数据库: 该手机号已存在会员档案");
}

}  // namespace
}  // namespace tellam::service
