/*
 * Checks what the member repository returns for keywords, birthday months, balance and idle
 * filters, paging, deletion and statistics. Each test stores its own members through Add, which
 * calls Create and then moves a fake clock on, so creation times follow the order of insertion.
 * The results come back through ListAll, List, the finders or Stats and are compared with values
 * worked out by hand.
 */
#include "repository/member/member_repository.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "infra/searchkeys/pinyin.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Member;
using model::TimePoint;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

class MemberRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        // The repository keeps a reference to clock_, so moving the clock later changes the time
        // Create stamps. Without a ready database repo_ stays null.
        repo_ = NewMemberRepository(tdb_.db, clock_);
    }

    // The pinyin keys are filled in here because the search reads the stored keys: "zxm" finds 张小明
    // through the initials. The new id comes back in m, which Create takes by reference.
    uint64_t Add(std::string nickname, std::string phone, int64_t balance = 0) {
        Member m;
        m.Nickname = std::move(nickname);
        auto keys = infra::searchkeys::Index(m.Nickname);
        m.NicknamePinyin = keys.full;
        m.NicknameInitial = keys.initials;
        m.Phone = std::move(phone);
        m.Balance = balance;
        EXPECT_TRUE(repo_->Create(m));
        clock_.Advance(1s);
        return m.ID;
    }

    Names Find(const MemberQuery& q) {
        auto got = repo_->ListAll(q);
        EXPECT_TRUE(got) << got.error().Text();
        Names out;
        if (got)
            for (const auto& m : *got) out.push_back(m.Nickname);
        // Sorted by bytes, so the expected lists must be too: ASCII names first, then 张三 before
        // 张小明. The list's own order is left to the paging test.
        std::sort(out.begin(), out.end());
        return out;
    }
    Names Find(std::string keyword) {
        MemberQuery q;
        q.Keyword = std::move(keyword);
        return Find(q);
    }

    base::FakeClock clock_{model::LocalMidnight(2026, 3, 1) + 9h};
    std::shared_ptr<MemberRepository> repo_;
};

TEST_P(MemberRepositoryTest, KeywordSearchDecidesByTheKeywordsForm) {
    uint64_t zhang = Add("张三", "13800000001");
    Add("张小明", "13800138000");
    Add("李四", "21000000000");
    Add("王五", "13912340001");
    Add("zsj", "15500000000");
    Add("50%off", "16600000000");
    Add("a_b", "17700000000");
    Add("axb", "17700000002");
    uint64_t gone = Add("gone", "13800000009");
    // Its phone begins with 138 and its nickname is a keyword below, so a search that read deleted
    // rows would show it.
    ASSERT_TRUE(repo_->Delete(gone));

    struct Case {
        std::string keyword;
        Names want;
    };
    // Digits alone are read by length: 4 mean the end of a phone, the other lengths here a prefix,
    // and 11 starting with 1 the whole phone. After #, 25 ones exceed 64 bits and find nobody.
    // Without escaping, the underscore of a_b would match axb as well.
    const std::vector<Case> cases = {
        {"#" + std::to_string(zhang), {"张三"}},
        {"#", {}},
        {"#0", {}},
        {"#4x2", {}},
        {"# 42", {}},
        {"#" + std::string(25, '1'), {}},
        {"13800000001", {"张三"}},
        {"1380000000", {"张三"}},                       // 10 digits: a prefix
        {"21000000000", {"李四"}},                      // 11 digits from 2: a prefix
        {"2100000000", {"李四"}},
        {"0001", {"张三", "王五"}},                     // 4 digits: the end
        {"138", {"张三", "张小明"}},
        {"13800", {"张三", "张小明"}},
        {"999", {}},
        {"张", {"张三", "张小明"}},
        {"ZS", {"zsj", "张三"}},                         // nickname, full pinyin or initials
        {"zhangx", {"张小明"}},
        {"zxm", {"张小明"}},
        {"50%", {"50%off"}},
        {"a_b", {"a_b"}},
        {"gone", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(c.keyword), c.want) << "keyword " << c.keyword;

    EXPECT_EQ(Find("   ").size(), 8u) << "a blank keyword is no filter";
}

TEST_P(MemberRepositoryTest, BirthdayMonthFollowsTheLocalDate) {
    uint64_t first = Add("一号生日", "13800000001");
    uint64_t last = Add("月底生日", "13800000002");
    Add("没有生日", "13800000003");
    MemberProfileUpdate p;
    p.Nickname = "一号生日";
    p.Phone = "13800000001";
    p.Gender = model::Gender(model::Gender::kSecret);
    p.Birthday = model::LocalMidnight(1990, 5, 1);  // the evening of April 30 in UTC
    ASSERT_TRUE(repo_->UpdateProfile(first, p));
    p.Nickname = "月底生日";
    p.Phone = "13800000002";
    p.Birthday = model::LocalMidnight(1990, 4, 30);
    ASSERT_TRUE(repo_->UpdateProfile(last, p));

    MemberQuery q;
    // Months outside 1 to 12 do not filter, so the member without a birthday is counted too.
    for (int64_t month : {0, 13, -1}) {
        q.BirthdayMonth = month;
        EXPECT_EQ(Find(q).size(), 3u) << month;
    }
    // A month taken from the UTC date would put both birthdays in April.
    q.BirthdayMonth = 5;
    EXPECT_EQ(Find(q), (Names{"一号生日"}));
    q.BirthdayMonth = 4;
    EXPECT_EQ(Find(q), (Names{"月底生日"}));
}

TEST_P(MemberRepositoryTest, BalanceBoundsAndConsumeFilter) {
    Add("负", "13800000001", -500);
    Add("零", "13800000002", 0);
    uint64_t rich = Add("多", "13800000003", 9000);
    // Written directly, since the repository does not write the activity columns.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `last_consume_at` = ? WHERE `id` = ?",
                              {model::LocalMidnight(2026, 2, 20), rich}));

    MemberQuery q;
    q.BalanceMin = -100;
    EXPECT_EQ(Find(q), (Names{"多", "零"}));
    // A minimum of 0 sets no lower bound, so the balance of -500 passes, while the -100 above did
    // cut it off.
    q.BalanceMin = 0;
    q.BalanceMax = 100;
    EXPECT_EQ(Find(q), (Names{"负", "零"}));

    MemberQuery idle;
    idle.LastConsumeBefore = model::LocalMidnight(2026, 2, 1);
    EXPECT_EQ(Find(idle), (Names{"负", "零"})) << "never consumed counts as idle";
    idle.LastConsumeBefore = model::LocalMidnight(2026, 2, 21);
    EXPECT_EQ(Find(idle).size(), 3u);
}

TEST_P(MemberRepositoryTest, PagesSortWithIdAsTieBreakAndCarryLevels) {
    auto levels = model::Select<model::MemberLevel>(*tdb_.db, {});
    ASSERT_TRUE(levels && !levels->empty());
    uint64_t a = Add("a", "13800000001", 100), b = Add("b", "13800000002", 100), c = Add("c", "13800000003", 50);
    ASSERT_TRUE(repo_->UpdateLevel(b, levels->front().ID));

    auto page = [&](std::string sortBy, std::string order, int64_t pageNo, int64_t size) {
        MemberQuery q;
        q.SortBy = std::move(sortBy);
        q.SortOrder = std::move(order);
        q.Page = pageNo;
        q.PageSize = size;
        auto got = repo_->List(q);
        EXPECT_TRUE(got) << got.error().Text();
        std::vector<uint64_t> ids;
        for (const auto& m : got->Rows) ids.push_back(m.ID);
        EXPECT_EQ(got->Total, 3);
        return ids;
    };
    // a and b tie at 100, and the higher id comes first in both directions: c, b, a ascending and
    // b, a, c descending.
    EXPECT_EQ(page("balance", "asc", 1, 10), (std::vector<uint64_t>{c, b, a}));
    EXPECT_EQ(page("balance", "ASC", 1, 10), (std::vector<uint64_t>{b, a, c})) << "only lower-case asc ascends";
    EXPECT_EQ(page("points", "asc", 1, 2), (std::vector<uint64_t>{a, b})) << "unknown sorts by creation";
    // Newest first is c, b, a, so the second page of two holds a alone.
    EXPECT_EQ(page("", "", 2, 2), (std::vector<uint64_t>{a}));

    auto withLevel = repo_->FindByID(b);
    ASSERT_TRUE(withLevel && withLevel->has_value());
    ASSERT_TRUE((*withLevel)->Level.has_value());
    EXPECT_EQ((*withLevel)->Level->Name, levels->front().Name);
    EXPECT_FALSE((**repo_->FindByID(a)).Level.has_value());
}

TEST_P(MemberRepositoryTest, DeleteHidesTheMemberAndFreesThePhone) {
    uint64_t id = Add("旧", "13800000001");
    // The result is the number of rows stamped; the second call finds no live row.
    EXPECT_EQ(*repo_->Delete(id), 1);
    EXPECT_EQ(*repo_->Delete(id), 0);
    EXPECT_FALSE(repo_->FindByID(id)->has_value());
    EXPECT_FALSE(repo_->FindByPhone("13800000001")->has_value());
    EXPECT_TRUE(repo_->FindByNickname("旧")->empty());
    Add("新", "13800000001");
    EXPECT_EQ((*repo_->FindByPhone("13800000001"))->Nickname, "新");
    // A phone held by a live member is refused with the same kind of error on each engine.
    auto dup = [&] {
        Member m;
        m.Phone = "13800000001";
        return repo_->Create(m);
    }();
    ASSERT_FALSE(dup);
    EXPECT_TRUE(dup.error().Is(platform::sql::ErrDuplicateKey));
}

TEST_P(MemberRepositoryTest, StatsCountTheDayAndTheWindowFromLocalMidnight) {
    TimePoint today = model::LocalMidnight(2026, 3, 31);
    TimePoint window = model::LocalMidnight(2026, 3, 1);
    clock_.Set(window - 1s);
    Add("窗口前一秒", "13800000001", 100);
    clock_.Set(window);
    Add("窗口第一刻", "13800000002", 200);
    clock_.Set(today);
    Add("今天", "13800000003", -50);
    // This member is past the end of NewToday but inside the window, which has no upper end: 1 and
    // 3 below. The first one, a second before the window, is in neither figure.
    clock_.Set(today + 24h);
    Add("明天", "13800000004");

    auto s = repo_->Stats(today, window);
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->Total, 4);
    EXPECT_EQ(s->NewToday, 1);
    EXPECT_EQ(s->NewLast30Days, 3);
    EXPECT_EQ(s->ActiveLast30Days, 0);
    EXPECT_EQ(s->TotalBalance, 250);
    ASSERT_EQ(s->ByLevel.size(), 1u) << "nobody has a level";
    EXPECT_EQ(s->ByLevel[0].LevelID, 0u);
    EXPECT_EQ(s->ByLevel[0].Cnt, 4);
}

TL_INSTANTIATE_FOR_ENGINES(MemberRepositoryTest);

}  // namespace
}  // namespace tellam::repository
