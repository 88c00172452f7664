/*
 * Checks the list, lookup, recent-bills and per-member count queries against a migrated database,
 * once for each engine. The fixture inserts members, accounts and bills directly through the model
 * layer, and the tests then read them back through the repository and compare ids. Most
 * expectations rest on insertion order: bills sharing a time come back with the highest id first.
 * The report sums and the checkouts are not exercised here.
 */
#include "repository/bill/bill_repository.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "model/dates.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Bill;
using model::TimePoint;
using namespace std::chrono_literals;

class BillRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    // The base has to run first, as it prepares the database handed to the repository. When that
    // is not ready, `repo_` stays null.
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = NewBillRepository(tdb_.db, base::SystemClock());
    }

    // Insert sets the id on the record, which is why it can be returned afterwards.
    uint64_t AddMember(std::string nickname, std::string phone) {
        model::Member m;
        m.Nickname = std::move(nickname);
        m.Phone = std::move(phone);
        EXPECT_TRUE(model::Insert(*tdb_.db, m, base::SystemClock().Now()));
        return m.ID;
    }

    uint64_t AddAdmin(std::string username) {
        model::Admin a;
        a.Username = std::move(username);
        // Filler text; no test here checks a password.
        a.Password = "not-a-hash";
        EXPECT_TRUE(model::Insert(*tdb_.db, a, base::SystemClock().Now()));
        return a.ID;
    }

    // A bill to insert, said with only what differs from a plain one.
    struct BillSpec {
        uint64_t member = 0;
        std::string status = "normal";
        int64_t cashPay = 0;
        std::string channel = "cash";
        // A fixed time shared by every bill that does not set its own, so their order is decided
        // by id alone and the bill added last is listed first.
        TimePoint at = model::LocalMidnight(2026, 3, 1) + 10h;
        std::vector<std::string> items;
        uint64_t cancelAdmin = 0;
        uint64_t timesCard = 0;

        // Each setter assigns and then yields *this through the comma operator, so calls can be
        // chained. The reference points to the temporary from Spec(), which lives only to the end
        // of the full statement; pass the chain straight to AddBill and do not keep the reference.
        BillSpec& Member(uint64_t v) { return member = v, *this; }
        BillSpec& Status(std::string v) { return status = std::move(v), *this; }
        BillSpec& Outside(int64_t amount, std::string ch) { return cashPay = amount, channel = std::move(ch), *this; }
        BillSpec& At(TimePoint v) { return at = v, *this; }
        BillSpec& Items(std::vector<std::string> v) { return items = std::move(v), *this; }
        BillSpec& CancelledBy(uint64_t v) { return cancelAdmin = v, *this; }
        BillSpec& Card(uint64_t v) { return timesCard = v, *this; }
    };
    static BillSpec Spec() { return {}; }

    uint64_t AddBill(const BillSpec& s) {
        Bill b;
        b.MemberID = s.member;
        b.Status = model::BillStatus(s.status);
        // Total and paid stay at 1000 whatever the outside part is, so Outside(100, "cash")
        // describes a bill paid 100 outside.
        b.TotalAmount = b.PaidAmount = 1000;
        b.CashPay = s.cashPay;
        b.PayChannel = model::PayChannel(s.channel);
        // Account 1 is not created by the fixture; the relations test expects it to exist already
        // under the name "admin".
        b.AdminID = 1;
        b.CancelAdminID = s.cancelAdmin;
        b.TimesCardID = s.timesCard;
        b.CreatedAt = s.at;
        // The bill's own time is also passed as the insert time, so rows can be placed in the
        // past.
        EXPECT_TRUE(model::Insert(*tdb_.db, b, s.at));
        for (const auto& name : s.items) {
            model::BillItem it;
            it.BillID = b.ID;
            it.ItemName = name;
            it.UnitPrice = 500;
            it.PriceType = model::PriceType("normal");
            // Lines are stamped with the current time, not the bill's; the queries tested here
            // order lines by id, so this has no effect on them.
            EXPECT_TRUE(model::Insert(*tdb_.db, it, base::SystemClock().Now()));
        }
        // An empty channel asks for an old-style row, made by overwriting the column once the bill
        // has its id.
        if (s.channel.empty()) {
            // Rows written before the channel had a default hold an empty text.
            EXPECT_TRUE(tdb_.db->Exec("UPDATE `bills` SET `pay_channel` = '' WHERE `id` = ?", {b.ID}));
        }
        return b.ID;
    }

    // A failed list is recorded as a test failure and gives an empty vector, so the caller's
    // comparison still runs without touching a missing page.
    std::vector<uint64_t> IDs(const BillQuery& q) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<uint64_t> out;
        if (page)
            for (const auto& b : page->Rows) out.push_back(b.ID);
        return out;
    }

    std::shared_ptr<BillRepository> repo_;
};

using IDList = std::vector<uint64_t>;

TEST_P(BillRepositoryTest, PageIsNewestFirstWithIdBreakingTiesAndCountsAll) {
    TimePoint same = model::LocalMidnight(2026, 3, 2) + 9h;
    uint64_t older = AddBill(Spec().At(same - 1h));
    // Declarators are initialised from left to right, so the ids rise from `a` to `c`. With two
    // rows a page, the first page is c, b and the second a, older, although `older` has the lowest
    // id only because it was added first.
    uint64_t a = AddBill(Spec().At(same)), b = AddBill(Spec().At(same)), c = AddBill(Spec().At(same));

    BillQuery q;
    q.PageSize = 2;
    EXPECT_EQ(IDs(q), (IDList{c, b}));
    q.Page = 2;
    EXPECT_EQ(IDs(q), (IDList{a, older}));
    EXPECT_EQ(repo_->List(q)->Total, 4);
}

TEST_P(BillRepositoryTest, DateRangeIncludesBothEndDays) {
    // The four bills sit on both sides of each edge: midnight of 1 March is in and a second
    // earlier is out; the last second of 5 March is in and midnight of 6 March is out.
    uint64_t firstDay = AddBill(Spec().At(model::LocalMidnight(2026, 3, 1)));
    AddBill(Spec().At(model::LocalMidnight(2026, 3, 1) - 1s));
    uint64_t lastSecond = AddBill(Spec().At(model::LocalMidnight(2026, 3, 6) - 1s));
    AddBill(Spec().At(model::LocalMidnight(2026, 3, 6)));

    BillQuery q;
    q.StartDate = "2026-03-01";
    q.EndDate = "2026-03-05";
    EXPECT_EQ(IDs(q), (IDList{lastSecond, firstDay}));

    // The text has the right shape but 30 February is no calendar day, so the check must go beyond
    // the format.
    q.EndDate = "2026-02-30";
    auto bad = repo_->List(q);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().Is(model::ErrInvalidDate));
}

TEST_P(BillRepositoryTest, PayChannelFiltersTheOutsidePartOnly) {
    uint64_t cash = AddBill(Spec().Outside(100, "cash"));
    // A blank channel with an outside part counts as cash, so this bill must appear under "cash";
    // being added later, it comes before `cash`.
    uint64_t blank = AddBill(Spec().Outside(100, ""));
    uint64_t wechat = AddBill(Spec().Outside(100, "wechat"));
    AddBill(Spec().Outside(0, "cash"));  // paid wholly from the balance

    BillQuery q;
    q.PayChannel = model::PayChannel("cash");
    EXPECT_EQ(IDs(q), (IDList{blank, cash}));
    q.PayChannel = model::PayChannel("wechat");
    EXPECT_EQ(IDs(q), (IDList{wechat}));
    q.PayChannel = model::PayChannel("alipay");
    EXPECT_EQ(IDs(q), IDList{});
}

TEST_P(BillRepositoryTest, OtherFiltersCombine) {
    uint64_t m = AddMember("王五", "13900000000");
    uint64_t card = AddBill(Spec().Member(m).Card(7));
    uint64_t canceled = AddBill(Spec().Member(m).Status("canceled"));
    // Has no member, so the member filter must leave it out, yet it is the second hit when only
    // card-paid bills are asked for.
    AddBill(Spec().Card(8));

    BillQuery q;
    q.MemberID = m;
    EXPECT_EQ(IDs(q), (IDList{canceled, card}));
    q.Status = model::BillStatus("normal");
    EXPECT_EQ(IDs(q), (IDList{card}));
    // A new query, so that the member and status set above do not narrow the card filter.
    BillQuery byCard;
    byCard.TimesCardID = 7;
    EXPECT_EQ(IDs(byCard), (IDList{card}));
    BillQuery cardPaid;
    cardPaid.CardPaidOnly = true;
    EXPECT_EQ(IDs(cardPaid).size(), 2u);
}

TEST_P(BillRepositoryTest, KeywordSearchesMembersAndLinesAsWildcardPattern) {
    uint64_t byPhone = AddMember("甲", "13811112222");
    uint64_t byName = AddMember("老138", "15000000000");
    uint64_t gone = AddMember("乙", "13833334444");
    uint64_t billPhone = AddBill(Spec().Member(byPhone));
    uint64_t billName = AddBill(Spec().Member(byName));
    // Its only link to the keyword is the phone of a member deleted below, so it must not be
    // found; the next bill has the same member but also a matching item, and must be.
    AddBill(Spec().Member(gone));
    uint64_t goneWithItem = AddBill(Spec().Member(gone).Items({"洗剪吹138"}));
    uint64_t walkIn = AddBill(Spec().Items({"A138套餐"}));
    AddBill(Spec().Items({"其他"}));
    // Deleted only after the bills exist, so they still point to the member's id.
    ASSERT_TRUE(model::SoftDeleteByID<model::Member>(*tdb_.db, gone, base::SystemClock().Now()));

    BillQuery q;
    q.Keyword = "138";
    EXPECT_EQ(IDs(q), (IDList{walkIn, goneWithItem, billName, billPhone}));
    // The keyword is a pattern: _ stands for any one character.
    q.Keyword = "1_8";
    // The pattern matches the same four bills through "138"; taken literally, the underscore would
    // match none.
    EXPECT_EQ(IDs(q).size(), 4u);
}

TEST_P(BillRepositoryTest, RelationsComeWithEveryBill) {
    uint64_t m = AddMember("张三", "13800000001");
    uint64_t cashier = AddAdmin("cashier1");
    uint64_t goneAdmin = AddAdmin("gone1");
    uint64_t id = AddBill(Spec().Member(m).Status("canceled").Items({"剪发", "洗发"}).CancelledBy(cashier));
    uint64_t other = AddBill(Spec().Member(m).Status("canceled").CancelledBy(goneAdmin));
    // The account is removed after its bill was stored, leaving a cancelling operator id that no
    // longer leads to a live account.
    ASSERT_TRUE(model::SoftDeleteByID<model::Admin>(*tdb_.db, goneAdmin, base::SystemClock().Now()));

    auto got = repo_->FindByID(id);
    ASSERT_TRUE(got) << got.error().Text();
    ASSERT_TRUE(got->has_value());
    const Bill& b = **got;
    EXPECT_EQ(b.Member.Nickname, "张三");
    EXPECT_EQ(b.Admin.Username, "admin");
    EXPECT_EQ(b.CancelAdmin.Username, "cashier1");
    ASSERT_EQ(b.Items.size(), 2u);
    EXPECT_EQ(b.Items[0].ItemName, "剪发");
    EXPECT_EQ(b.Items[1].ItemName, "洗发");

    // Default filters return both bills. They share one time, so `other`, added last, is row 0.
    auto page = repo_->List({});
    ASSERT_TRUE(page) << page.error().Text();
    ASSERT_EQ(page->Rows.size(), 2u);
    EXPECT_EQ(page->Rows[0].ID, other);
    EXPECT_EQ(page->Rows[0].CancelAdmin.ID, 0u) << "a deleted account is not loaded";
    // Shows that the lines, loaded together for the whole page, went to their own bill only.
    EXPECT_TRUE(page->Rows[0].Items.empty());
    EXPECT_EQ(page->Rows[1].Items.size(), 2u);

    // Dereferencing the result without a check relies on a missing id being an empty optional and
    // not an error.
    EXPECT_FALSE(repo_->FindByID(9999)->has_value());
}

TEST_P(BillRepositoryTest, DeletedBillsAreInNoListCountOrLookup) {
    uint64_t m = AddMember("赵六", "13700000000");
    uint64_t kept = AddBill(Spec().Member(m));
    uint64_t gone = AddBill(Spec().Member(m));
    ASSERT_TRUE(model::SoftDeleteByID<Bill>(*tdb_.db, gone, base::SystemClock().Now()));

    EXPECT_EQ(IDs({}), (IDList{kept}));
    // Without filters the total comes from the kept bill count rather than a plain count, so this
    // also checks that a deletion lowers that number.
    EXPECT_EQ(repo_->List({})->Total, 1);
    EXPECT_FALSE(repo_->FindByID(gone)->has_value());
    // The index operator adds a 0 for an absent member, so a 1 here can only come from the query.
    EXPECT_EQ((*repo_->CountNormalByMemberIDs({m}))[m], 1);
    EXPECT_EQ(repo_->ListRecentValidByMember(m, 10)->size(), 1u);
}

TEST_P(BillRepositoryTest, RecentValidBillsSkipCancelledOnesAndCarryTheirLines) {
    uint64_t m = AddMember("钱七", "13600000000");
    TimePoint t = model::LocalMidnight(2026, 3, 1);
    // Oldest first: normal, refund, canceled, normal.
    uint64_t fourth = AddBill(Spec().Member(m).At(t + 1h).Items({"a"}));
    uint64_t third = AddBill(Spec().Member(m).Status("refund").At(t + 2h).Items({"b"}));
    AddBill(Spec().Member(m).Status("canceled").At(t + 3h));
    uint64_t first = AddBill(Spec().Member(m).At(t + 4h).Items({"c", "d"}));
    // The newest bill of all belongs to someone else; it would take one of the places if the
    // member condition were lost.
    AddBill(Spec().Member(AddMember("别人", "13600000001")).At(t + 5h));

    // With a limit of 3 the cancelled bill must be dropped before the limit applies. Were it
    // dropped afterwards, it would use up a place and `fourth` would be missing.
    auto got = repo_->ListRecentValidByMember(m, 3);
    ASSERT_TRUE(got) << got.error().Text();
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0].ID, first);
    EXPECT_EQ((*got)[0].Items.size(), 2u);
    EXPECT_EQ((*got)[1].ID, third);
    EXPECT_EQ((*got)[2].ID, fourth);
    EXPECT_EQ(repo_->ListRecentValidByMember(m, 2)->size(), 2u);

    // Member 0 and limit 0 both give an empty success, not an error.
    EXPECT_TRUE(repo_->ListRecentValidByMember(0, 3)->empty());
    EXPECT_TRUE(repo_->ListRecentValidByMember(m, 0)->empty());
}

TEST_P(BillRepositoryTest, NormalBillsAreCountedPerMemberInOneGroup) {
    uint64_t a = AddMember("A", "13500000001"), b = AddMember("B", "13500000002"),
             c = AddMember("C", "13500000003");
    AddBill(Spec().Member(a));
    AddBill(Spec().Member(a));
    AddBill(Spec().Member(a).Status("refund"));
    AddBill(Spec().Member(b).Status("canceled"));
    AddBill(Spec().Member(c));

    auto got = repo_->CountNormalByMemberIDs({a, b});
    ASSERT_TRUE(got) << got.error().Text();
    // Member `a` has two normal bills and a refunded one that does not count; `b` has only a
    // cancelled bill and is therefore absent; `c` has a normal bill but was not asked for.
    EXPECT_EQ(*got, (std::map<uint64_t, int64_t>{{a, 2}}));
    EXPECT_TRUE(repo_->CountNormalByMemberIDs({})->empty());
}

// The TEST_P bodies above are only patterns until they are instantiated; this line makes them run.
TL_INSTANTIATE_FOR_ENGINES(BillRepositoryTest);

}  // namespace
}  // namespace tellam::repository
