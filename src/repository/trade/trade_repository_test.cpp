/*
 * Checks the trade list, single lookups and reversals against rows written straight to a migrated
 * database. The fixture opens the database first and builds the repository on the same handle, so
 * whatever the helpers insert or delete is what the repository reads. Tests describe a trade by
 * what sets it apart, keep the returned id and compare lists of ids, which checks selection and
 * order at once. One test compares whole rows with a plain statement instead.
 */
#include "repository/trade/trade_repository.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/trade_rows.h"

namespace tellam::repository {
namespace {

using model::TimePoint;
using model::Trade;
using namespace std::chrono_literals;
using IDList = std::vector<uint64_t>;

// A query with only what `set` fills in.
template <class Set>
TradeQuery Query(Set set) {
    TradeQuery q;
    set(q);
    return q;
}

class TradeRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // The base's setup can end without a usable database; repo_ then stays null.
        if (!Ready()) return;
        repo_ = NewTradeRepository(tdb_.db);
    }

    // A trade to insert, said with only what differs from a plain one.
    struct TradeSpec {
        std::string type = "consume";
        uint64_t member = 0;
        std::string channel = "cash";
        // Trades left at this default share one moment, so the list orders them by id alone and
        // the last one added comes first. Many expected lists below rely on that.
        TimePoint at = model::LocalMidnight(2026, 3, 1) + 10h;
        std::optional<uint64_t> bill;
        std::optional<uint64_t> recharge;
        uint64_t admin = 1;

        // The comma operator assigns first and then yields *this, which lets the setters chain.
        TradeSpec& Type(std::string v) { return type = std::move(v), *this; }
        TradeSpec& Member(uint64_t v) { return member = v, *this; }
        TradeSpec& Channel(std::string v) { return channel = std::move(v), *this; }
        TradeSpec& At(TimePoint v) { return at = v, *this; }
        TradeSpec& Bill(uint64_t v) { return bill = v, *this; }
        TradeSpec& Recharge(uint64_t v) { return recharge = v, *this; }
        TradeSpec& Admin(uint64_t v) { return admin = v, *this; }
    };
    // The chained setters return a reference into this temporary, which lives until the end of the
    // full expression. Pass the chain straight to AddTrade; a reference kept for later would
    // dangle.
    static TradeSpec Spec() { return {}; }

    uint64_t AddTrade(const TradeSpec& s) {
        Trade t;
        t.Type = model::TradeAction(s.type);
        t.MemberID = s.member;
        t.CashDelta = 1000;
        t.PayChannel = model::PayChannel(s.channel);
        t.BillID = s.bill;
        t.RechargeID = s.recharge;
        t.AdminID = s.admin;
        // The insert fills in t.ID, which the update below and the caller need, and takes s.at as
        // the time of creation.
        EXPECT_TRUE(model::Insert(*tdb_.db, t, s.at));
        if (s.channel.empty()) {
            // Rows written before the channel had a default hold an empty text.
            EXPECT_TRUE(tdb_.db->Exec("UPDATE `trades` SET `pay_channel` = '' WHERE `id` = ?", {t.ID}));
        }
        return t.ID;
    }

    // The commission is stored as given and not worked out from the base and the rate. An amount
    // of 1000 fits them, as 1000 basis points of 10000 is 1000; another amount would be stored
    // just the same.
    void AddCommission(uint64_t trade, int64_t amount) {
        model::TradeCommission c;
        c.TradeID = trade;
        c.CommissionMode = model::CommissionMode("ratio");
        c.PerformanceMode = model::CommissionPerformanceMode("actual");
        c.PerformanceAmount = 10000;
        c.CommissionRateBp = 1000;
        c.CommissionAmount = amount;
        c.SetAt = model::LocalMidnight(2026, 3, 1);
        c.SetByID = 1;
        EXPECT_TRUE(model::Insert(*tdb_.db, c, base::SystemClock().Now()));
    }

    // The ids of the page in list order. The error text is streamed only when the expectation
    // fails, so error() is not called on a good result.
    IDList IDs(const TradeQuery& q) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        IDList out;
        // EXPECT_TRUE lets the function run on after a failure, so the page is checked again
        // before it is dereferenced.
        if (page)
            for (const auto& t : page->Rows) out.push_back(t.ID);
        return out;
    }

    // As IDs, for calls that return bare trades without a page around them.
    static IDList IDsOf(const Result<std::vector<Trade>>& rows) {
        EXPECT_TRUE(rows) << rows.error().Text();
        IDList out;
        if (rows)
            for (const auto& t : *rows) out.push_back(t.ID);
        return out;
    }

    std::shared_ptr<TradeRepository> repo_;
};

TEST_P(TradeRepositoryTest, PageIsNewestFirstWithIdBreakingTiesAndCountsAll) {
    TimePoint same = model::LocalMidnight(2026, 3, 2) + 9h;
    uint64_t older = AddTrade(Spec().At(same - 1h));
    uint64_t a = AddTrade(Spec().At(same)), b = AddTrade(Spec().At(same)), c = AddTrade(Spec().At(same));
    // Later than all the others, so it would head the first page if deleted trades were listed.
    uint64_t gone = AddTrade(Spec().At(same + 1h));
    ASSERT_TRUE(model::SoftDeleteByID<Trade>(*tdb_.db, gone, base::SystemClock().Now()));

    TradeQuery q;
    q.PageSize = 2;
    // The live order is c, b, a, older: three trades at one moment by falling id, then the earlier
    // one. Pages of two cut through the tie, so an unstable order could repeat or lose a trade
    // between them.
    EXPECT_EQ(IDs(q), (IDList{c, b}));
    q.Page = 2;
    EXPECT_EQ(IDs(q), (IDList{a, older}));
    EXPECT_EQ(repo_->List(q)->Total, 4) << "a deleted trade is not counted";
    // A page past the end is empty and not an error.
    q.Page = 3;
    EXPECT_EQ(IDs(q), IDList{});
}

TEST_P(TradeRepositoryTest, FiltersSelectTheirRows) {
    const uint64_t m = testing::InsertMember(*tdb_.db, "13900000000", 0, "王五");
    const uint64_t cash = AddTrade(Spec().Member(m));
    const uint64_t blank = AddTrade(Spec().Channel(""));
    const uint64_t wechat = AddTrade(Spec().Channel("wechat").Type("recharge").Member(m));
    const uint64_t cancel = AddTrade(Spec().Type("consume_cancel"));
    // Four trades stand around March 2024: its first moment and its last minute belong to the
    // range, one second before it and the first moment of April do not. The end day is given as
    // 2024-03-31, so it has to reach up to midnight of the next day.
    const uint64_t firstDay = AddTrade(Spec().At(model::LocalMidnight(2024, 3, 1)));
    const uint64_t lastMinute = AddTrade(Spec().At(model::LocalMidnight(2024, 4, 1) - 1min));
    AddTrade(Spec().At(model::LocalMidnight(2024, 3, 1) - 1s));
    AddTrade(Spec().At(model::LocalMidnight(2024, 4, 1)));

    struct Case {
        const char* name;
        TradeQuery q;
        IDList want;
    };
    // The cash case starts in 2026 because the four trades of 2024 are paid in cash too. Trades of
    // equal time are expected with the higher id first, such as cancel, blank, cash.
    const std::vector<Case> cases = {
        {"cash also finds trades stored without a channel", Query([](auto& q) { q.PayChannel = model::PayChannel("cash"), q.StartDate = "2026-01-01"; }),
         {cancel, blank, cash}},
        {"another channel only itself", Query([](auto& q) { q.PayChannel = model::PayChannel("wechat"); }), {wechat}},
        {"a channel nobody used", Query([](auto& q) { q.PayChannel = model::PayChannel("bank"); }), {}},
        {"type", Query([](auto& q) { q.Type = model::TradeAction("consume_cancel"); }), {cancel}},
        {"member", Query([m](auto& q) { q.MemberID = m; }), {wechat, cash}},
        {"member and type", Query([m](auto& q) { q.Type = model::TradeAction("recharge"), q.MemberID = m; }), {wechat}},
        {"both end days included", Query([](auto& q) { q.StartDate = "2024-03-01", q.EndDate = "2024-03-31"; }), {lastMinute, firstDay}},
    };
    for (const auto& c : cases) EXPECT_EQ(IDs(c.q), c.want) << c.name;
}

// Every page, and the one past the end, as the plain statement sorting whole
// rows answers it: three trades to each second so that the id breaks ties,
// deleted ones among them, and trades older than all the rest written last.
TEST_P(TradeRepositoryTest, PagesAnswerAsThePlainStatementSortingWholeRows) {
    const TimePoint from = model::LocalMidnight(2026, 3, 1);
    IDList all;
    // The first 120 trades fill seconds 0 to 39, three to each; the last 10 lie an hour earlier
    // although their ids are the highest, so ordering by id alone would fail. Types and members
    // repeat every 4 and 3 trades, which spreads each filter's rows over the whole range.
    for (int i = 0; i < 130; ++i) {
        all.push_back(AddTrade(Spec()
                                   .Type(i % 4 == 0 ? "recharge" : "consume")
                                   .Member(static_cast<uint64_t>(i % 3))
                                   .At(i < 120 ? from + std::chrono::seconds(i / 3) : from - 1h)));
    }
    // Three of the deleted trades lie in the main stretch and one, 125, among the older ten. That
    // leaves 126 live trades, 31 of them recharges and 42 of member 2.
    for (size_t i : {0u, 7u, 64u, 125u}) {
        ASSERT_TRUE(model::SoftDeleteByID<Trade>(*tdb_.db, all[i], base::SystemClock().Now()));
    }

    // `where` and `args` must say in SQL what `q` says as a filter, or the two sides would answer
    // different questions.
    const struct {
        const char* name;
        TradeQuery q;
        std::string where;
        platform::sql::Args args;
    } cases[] = {
        {"no filter", {}, "", {}},
        {"type", Query([](auto& q) { q.Type = model::TradeAction("recharge"); }), "`type` = ?", {"recharge"}},
        {"member", Query([](auto& q) { q.MemberID = 2; }), "`member_id` = ?", {uint64_t{2}}},
    };
    for (const auto& c : cases) {
        TradeQuery q = c.q;
        q.PageSize = 20;
        // 130 / 20 + 2 is 8: the 126 live trades fill six pages and put 6 on the seventh, and the
        // eighth is empty. The filtered cases run out sooner and compare empty pages from there
        // on.
        for (q.Page = 1; q.Page <= 130 / q.PageSize + 2; ++q.Page) {
            // Copied for each page, since the limit and offset follow the filter's own values in
            // the order of the marks. Page 3 binds 20 and 40.
            platform::sql::Args paged = c.args;
            paged.emplace_back(q.PageSize);
            paged.emplace_back((q.Page - 1) * q.PageSize);
            auto want = model::Select<Trade>(*tdb_.db, c.where, paged,
                                             "ORDER BY `created_at` DESC, `id` DESC LIMIT ? OFFSET ?");
            ASSERT_TRUE(want) << want.error().Text();
            auto page = repo_->List(q);
            ASSERT_TRUE(page) << page.error().Text();
            // Must stop the test on a mismatch, because the loop below indexes both lists by the
            // same number.
            ASSERT_EQ(page->Rows.size(), want->size()) << c.name << ", page " << q.Page;
            for (size_t i = 0; i < want->size(); ++i) {
                // Compared as JSON, which takes in every field that to_json writes and not just
                // the id.
                nlohmann::json got, plain;
                to_json(got, page->Rows[i]);
                to_json(plain, (*want)[i]);
                ASSERT_EQ(got, plain) << c.name << ", page " << q.Page << ", row " << i;
            }
        }
    }
}

TEST_P(TradeRepositoryTest, AnUnparsableDateFailsBeforeAnythingIsRead) {
    AddTrade(Spec());
    // Right in form but no day of the calendar: February 2024 ends on the 29th.
    auto bad = repo_->List(Query([](auto& q) { q.EndDate = "2024-02-30"; }));
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().Is(model::ErrInvalidDate));
}

TEST_P(TradeRepositoryTest, KeywordIsAPatternOverLiveMembersOnly) {
    const uint64_t byPhone = testing::InsertMember(*tdb_.db, "13811112222", 0, "甲");
    const uint64_t byName = testing::InsertMember(*tdb_.db, "15000000000", 0, "老13");
    const uint64_t other = testing::InsertMember(*tdb_.db, "15900000000", 0, "乙");
    const uint64_t gone = testing::InsertMember(*tdb_.db, "13833334444", 0, "丙");
    const uint64_t tPhone = AddTrade(Spec().Member(byPhone));
    const uint64_t tName = AddTrade(Spec().Member(byName));
    const uint64_t tOther = AddTrade(Spec().Member(other));
    AddTrade(Spec().Member(gone));
    AddTrade(Spec());  // walk-in
    // Deleted after its trade was written; the trade itself stays live, so the member's deletion
    // alone keeps it out of the results.
    testing::DeleteMember(*tdb_.db, gone);

    // One match comes from the phone 13811112222 and one from the nickname 老13. The deleted
    // member's phone holds 13 as well.
    EXPECT_EQ(IDs(Query([](auto& q) { q.Keyword = "13"; })), (IDList{tName, tPhone}));
    // Not escaped: % and _ are wildcards, yet a walk-in or a deleted member
    // still matches nothing.
    EXPECT_EQ(IDs(Query([](auto& q) { q.Keyword = "%"; })), (IDList{tOther, tName, tPhone}));
    // Finds the 138 in 13811112222. 老13 has nothing after its 3, and 15900000000 has no 8.
    EXPECT_EQ(IDs(Query([](auto& q) { q.Keyword = "1_8"; })), (IDList{tPhone}));
}

TEST_P(TradeRepositoryTest, RelationsComeWithEveryTrade) {
    const uint64_t m = testing::InsertMember(*tdb_.db, "13800000001", 0, "张三");
    const uint64_t gone = testing::InsertMember(*tdb_.db, "13800000002", 0, "李四");
    const uint64_t withAll = AddTrade(Spec().Member(m));
    // Employee 9 is inserted before employee 3, so the order expected below cannot come from the
    // order of insertion.
    testing::InsertTradeEmployee(*tdb_.db, withAll, 9, "小九", 4000, 400);
    testing::InsertTradeEmployee(*tdb_.db, withAll, 3, "小三", 6000, 600);
    AddCommission(withAll, 1000);
    // Nothing here creates an account 777, and this trade's member is deleted further down: both
    // lookups miss, yet the trade must still be listed.
    const uint64_t bare = AddTrade(Spec().Member(gone).Admin(777));
    testing::InsertTradeEmployee(*tdb_.db, bare, 5, "小五", 10000, 0);
    testing::DeleteMember(*tdb_.db, gone);

    auto page = repo_->List({});
    ASSERT_TRUE(page) << page.error().Text();
    ASSERT_EQ(page->Rows.size(), 2u);
    // Both trades have the default time, so the one added last comes first.
    const Trade& b = page->Rows[0];
    EXPECT_EQ(b.ID, bare);
    EXPECT_EQ(b.Member.ID, 0u) << "a deleted member is not loaded";
    EXPECT_EQ(b.Admin.ID, 0u) << "an unknown account is not loaded";
    ASSERT_EQ(b.Employees.size(), 1u);
    EXPECT_FALSE(b.Commission);

    auto got = repo_->FindByID(withAll);
    ASSERT_TRUE(got) << got.error().Text();
    // The single lookup and the list row go through the same checks, so the two ways of reading
    // cannot drift apart in what they load.
    for (const Trade* t : {&*got, &page->Rows[1]}) {
        EXPECT_EQ(t->Member.Nickname, "张三");
        EXPECT_EQ(t->Admin.Username, "admin");
        ASSERT_EQ(t->Employees.size(), 2u);
        EXPECT_EQ(t->Employees[0].EmployeeID, 3u) << "by employee id";
        EXPECT_EQ(t->Employees[1].EmployeeName, "小九");
        ASSERT_TRUE(t->Commission);
        EXPECT_EQ(t->Commission->CommissionAmount, 1000);
    }
}

TEST_P(TradeRepositoryTest, FindByIDKnowsOnlyLiveTrades) {
    const uint64_t gone = AddTrade(Spec());
    ASSERT_TRUE(model::SoftDeleteByID<Trade>(*tdb_.db, gone, base::SystemClock().Now()));
    // A deleted trade and an id that was never given out must look the same to the caller.
    for (uint64_t id : {gone, uint64_t{9999}}) {
        auto got = repo_->FindByID(id);
        ASSERT_FALSE(got) << id;
        EXPECT_TRUE(got.error().Is(platform::sql::ErrRecordNotFound)) << got.error().Text();
    }
}

TEST_P(TradeRepositoryTest, ReversalsAreThoseOfTheSourcesBillOrRecharge) {
    const uint64_t consume = AddTrade(Spec().Bill(10));
    const uint64_t refund = AddTrade(Spec().Type("refund").Bill(10));
    const uint64_t cancel = AddTrade(Spec().Type("consume_cancel").Bill(10));
    // Another bill's refund, which must not turn up among the reversals of bill 10.
    AddTrade(Spec().Type("refund").Bill(11));
    const uint64_t recharge = AddTrade(Spec().Type("recharge").Recharge(20));
    const uint64_t rechargeCancel = AddTrade(Spec().Type("recharge_cancel").Recharge(20));
    const uint64_t withdrawal = AddTrade(Spec().Type("withdrawal"));

    // Reads the trades back, so that the sources carry the bill and recharge ids as stored. It
    // dereferences the result unchecked, which suits only ids just inserted.
    auto find = [&](uint64_t id) { return *repo_->FindByID(id); };
    const Trade c = find(consume), r = find(recharge), w = find(withdrawal);
    // The consumption shares bill 10 but is no reversal, so it does not list itself.
    EXPECT_EQ(IDsOf(repo_->ListReversals(&c)), (IDList{refund, cancel}));
    EXPECT_EQ(IDsOf(repo_->ListReversals(&r)), (IDList{rechargeCancel}));
    // A withdrawal has neither a bill nor a recharge to look under.
    EXPECT_EQ(IDsOf(repo_->ListReversals(&w)), IDList{});
    EXPECT_EQ(IDsOf(repo_->ListReversals(nullptr)), IDList{});
}

// TEST_P bodies run only once their suite is instantiated; this line sets the engines they run on.
TL_INSTANTIATE_FOR_ENGINES(TradeRepositoryTest);

}  // namespace
}  // namespace tellam::repository
