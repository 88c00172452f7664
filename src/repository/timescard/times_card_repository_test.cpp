/*
 * Checks the count-card reads, the opening and the void on a migrated database, once per
 * instantiated engine. The clock and the day asked about are fixed, so day boundaries do not
 * depend on when the tests run. Cards come in two ways: inserted directly as rows, to get any
 * dates and use counts, or opened through the repository, when the opening itself or its trade
 * matters. The largest test works out its expected lists from the model rules and the bill
 * repository's use counts, then compares the card queries with them.
 */
#include "repository/timescard/times_card_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/bill.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "platform/sql/errors.h"
#include "repository/bill/bill_repository.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/times_card_rows.h"
#include "testing/trade_rows.h"

namespace tellam::repository {
namespace {

using model::TimePoint;
using model::TimesCard;
using namespace std::chrono_literals;

// Card dates are local midnights, so the boundary cases sit exactly one day either side of this
// one.
const TimePoint kToday = model::LocalMidnight(2026, 3, 10);
const TimePoint kYesterday = model::LocalMidnight(2026, 3, 9);
const TimePoint kTomorrow = model::LocalMidnight(2026, 3, 11);

// Counts calendar days, since adding 24 hours need not land on local midnight when the clocks
// change. Day(0) is kToday, and negative numbers go back.
TimePoint Day(int64_t fromToday) { return model::AddCalendarDays(kToday, fromToday).value(); }

// Takes a copy, so the caller's list keeps its order; used where only the set of ids is under
// test.
std::vector<uint64_t> Sorted(std::vector<uint64_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Both repositories share one database and one clock, so bills counted by one belong to the cards
// read by the other.
class TimesCardRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        // An afternoon time, unlike the midnights used as card dates, lets a creation stamp be
        // told from a start date.
        clock_.Set(kToday + 15h);
        repo_ = NewTimesCardRepository(tdb_.db, clock_);
        bills_ = NewBillRepository(tdb_.db, clock_);
        member_ = testing::InsertMemberWithBalance(db(), "13800000001", 8800);
    }

    platform::sql::DB& db() { return *tdb_.db; }
    // Inserts the row without the opening transaction. A row that names no member goes to the
    // fixture's member.
    uint64_t AddCard(testing::TimesCardRow row) {
        if (row.MemberID == 0) row.Of(member_);
        return testing::InsertTimesCard(db(), row);
    }
    // Overwrites `Today` whatever the caller set. A failed query is recorded and gives an empty
    // page, so the test can carry on.
    TimesCardPage List(TimesCardQuery q) {
        q.Today = kToday;
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        return page ? *page : TimesCardPage{};
    }
    // Takes plain text rather than a known status, so that an empty or unknown one can be tried
    // too.
    TimesCardPage ListStatus(std::string status) {
        TimesCardQuery q;
        q.Status = model::TimesCardStatus(status);
        return List(q);
    }
    // A card ready to open: a custom card of 30 days from today for two items.
    TimesCard Draft() {
        TimesCard c;
        c.MemberID = member_;
        c.Duration = model::TimesCardDuration(model::TimesCardDuration::kCustom);
        c.CustomDays = 30;
        c.StartDate = kToday;
        // The first day counts: 30 days run from Day(0) to Day(29).
        c.ExpireDate = Day(29);
        c.TotalTimes = 10;
        c.DailyLimit = 2;
        c.OpenAmount = c.CashPay = 50000;
        c.AdminID = 1;
        c.Remark = "老客户";
        // The higher item id comes first, so a read sorted by item id would be noticed.
        for (uint64_t item : {7u, 3u}) {
            model::TimesCardItem i;
            i.ConsumeItemID = item;
            i.ItemName = "项目" + std::to_string(item);
            c.Items.push_back(i);
        }
        return c;
    }
    // Works on its own copy and returns it with the id, name and item ids filled in; the caller's
    // draft stays reusable.
    TimesCard Open(TimesCard c, std::string prefix = "洗车卡") {
        auto st = repo_->CreateWithItems(c, prefix, {}, std::nullopt);
        EXPECT_TRUE(st) << st.error().Text();
        return c;
    }

    base::FakeClock clock_;
    std::shared_ptr<TimesCardRepository> repo_;
    std::shared_ptr<BillRepository> bills_;
    uint64_t member_ = 0;
};

// One use of a card: a bill at `at` with lines of these quantities.
struct SeedUse {
    TimePoint at;
    std::vector<int64_t> quantities;
    // The defaults describe a bill whose uses count; a cancelled or deleted one must say so.
    std::string_view status = model::BillStatus::kNormal;
    bool deleted = false;
};

// `want` is compared with StatusOn for live cards only; `voided` alone places a card among the
// voided ones.
struct SeedCard {
    const char* what;
    testing::TimesCardRow row;
    std::vector<SeedUse> uses;
    std::string_view want;  // the status on kToday
    bool voided = false;
};

// The status filters, the low-remaining list and the expiring list count
// uses inside their queries; they must agree with the use counts of the
// checkout and with StatusOn on every boundary day.
TEST_P(TimesCardRepositoryTest, TheQueriesCountUsesAsTheCheckoutCountsThem) {
    using S = model::TimesCardStatus;
    using R = testing::TimesCardRow;
    // The order matters, because later checks name cards by position. Uses left are 5 - 2 = 3 for
    // the first card, as its cancelled bill is ignored, and 4 - (1 + 2) = 1 for the fifth, as its
    // deleted bill is ignored. A refunded bill still counts: the third card has 3 - 3 = 0 left.
    const std::vector<SeedCard> seeds = {
        {"starts today, permanent, a cancelled bill gives its uses back",
         R().From(kToday).Uses(5),
         {{kToday + 1h, {2}}, {kToday + 2h, {3}, model::BillStatus::kCanceled}},
         S::kActive},
        {"starts tomorrow with few uses", R().From(kTomorrow).Through(Day(7)).Uses(2), {}, S::kPending},
        {"expires today, used up by a refunded bill", R().From(kYesterday).Through(kToday).Uses(3),
         {{kYesterday + 3h, {3}, model::BillStatus::kRefund}}, S::kExhausted},
        {"expired yesterday with uses left", R().From(Day(-5)).Through(kYesterday).Uses(4), {}, S::kExpired},
        {"expires today, one left after a two-line bill and a deleted bill",
         R().From(kYesterday).Through(kToday).Uses(4),
         {{kToday, {1, 2}}, {kToday + 3h, {5}, model::BillStatus::kNormal, true}},
         S::kActive},
        {"expires tomorrow, used up by two bills", R().From(kToday).Through(kTomorrow).Uses(2),
         {{kToday + 1h, {1}}, {kToday + 2h, {1}}}, S::kExhausted},
        {"permanent, three left", R().From(kYesterday).Uses(10), {{kYesterday, {7}}}, S::kActive},
        {"voided with uses left", R().From(kToday).Uses(5), {}, S::kVoided, true},
        {"expired and used up", R().From(Day(-5)).Through(kYesterday).Uses(1), {{Day(-4), {1}}}, S::kExpired},
        {"expires in 30 days, four left", R().From(kToday).Through(Day(30)).Uses(4), {}, S::kActive},
        {"expires in 31 days, one left", R().From(kToday).Through(Day(31)).Uses(1), {}, S::kActive},
    };
    std::vector<uint64_t> ids, live;
    for (const auto& s : seeds) {
        const uint64_t id = AddCard(s.row);
        ids.push_back(id);
        for (const auto& u : s.uses) {
            const uint64_t bill = testing::InsertTimesCardBill(db(), member_, id, u.at, u.quantities, u.status);
            if (u.deleted) {
                // The bill is stamped only after it was inserted with its lines, so the count must
                // look at the bill's stamp to leave them out.
                ASSERT_TRUE(model::SoftDeleteByID<model::Bill>(db(), bill, base::SystemClock().Now()));
            }
        }
        if (s.voided) {
            testing::VoidTimesCard(db(), id);
        } else {
            live.push_back(id);
        }
    }
    // A bill without a card is nobody's use.
    testing::InsertTimesCardBill(db(), member_, 0, kToday, {100});

    const auto usage = bills_->CountTimesCardUsage(live, kToday).value();
    // A card without uses may have no entry, and `at` would throw for it, so absence is read as 0.
    auto used = [&](uint64_t id) { return usage.contains(id) ? usage.at(id).Total : 0; };
    std::map<std::string, std::vector<uint64_t>> byStatus;
    std::vector<TimesCard> cards;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const uint64_t id = ids[i];
        // FindByID does not return voided cards, so they are filed directly, without asking
        // StatusOn.
        if (seeds[i].voided) {
            byStatus[std::string(S::kVoided)].push_back(id);
            continue;
        }
        auto card = repo_->FindByID(id);
        ASSERT_TRUE(card) << seeds[i].what;
        cards.push_back(*card);
        // The status comes from the model rule fed with the bill repository's count, and is
        // checked against the handwritten one before it serves as the expectation for the query.
        const std::string status = model::StatusOn(*card, kToday, used(id)).str();
        EXPECT_EQ(status, seeds[i].want) << seeds[i].what;
        byStatus[status].push_back(id);
    }

    for (auto status : S::kValues) {
        const auto got = Sorted(testing::CardIDs(ListStatus(std::string(status)).Rows));
        // Ids were filed in insertion order, which is why only the query's result is sorted. A
        // status without cards yields an empty list.
        EXPECT_EQ(got, byStatus[std::string(status)]) << "status " << status;
        EXPECT_EQ(ListStatus(std::string(status)).Total, static_cast<int64_t>(got.size())) << status;
    }
    EXPECT_EQ(Sorted(testing::CardIDs(ListStatus("").Rows)), live) << "no status: every live card";
    EXPECT_EQ(Sorted(testing::CardIDs(ListStatus("gone").Rows)), live) << "an unknown status filters nothing";

    // Fewest left first, then by id; started and unexpired only.
    std::vector<std::pair<int64_t, uint64_t>> low;
    // Pairs sort by their first part and then by id, the same order the two queries promise.
    std::vector<std::pair<TimePoint, uint64_t>> expiring;
    for (const auto& c : cards) {
        const int64_t left = model::Remaining(c, used(c.ID));
        // Rebuilds in C++ what ListLowRemaining(kToday, 3) selects in SQL, both ends included.
        if (model::IsActiveOn(c, kToday) && left >= 1 && left <= 3) low.emplace_back(left, c.ID);
        if (c.StartDate <= kToday && c.ExpireDate && *c.ExpireDate <= Day(30) && *c.ExpireDate >= kToday &&
            left > 0) {
            expiring.emplace_back(*c.ExpireDate, c.ID);
        }
    }
    std::sort(low.begin(), low.end());
    std::sort(expiring.begin(), expiring.end());
    std::vector<uint64_t> wantLow, wantExpiring;
    for (const auto& [left, id] : low) wantLow.push_back(id);
    for (const auto& [day, id] : expiring) wantExpiring.push_back(id);
    // Uses left are 1, 1, 3 and 3, with ties in id order. The card with four left and the used-up
    // ones stay out.
    ASSERT_EQ(wantLow, (std::vector<uint64_t>{ids[4], ids[10], ids[0], ids[6]})) << "the fixture covers the low list";
    // These expire on kToday and Day(30), the two inclusive ends. Day(31) is just outside, and the
    // card that starts tomorrow is excluded although it expires within the range.
    ASSERT_EQ(wantExpiring, (std::vector<uint64_t>{ids[4], ids[9]})) << "the fixture covers the expiring list";

    auto gotLow = repo_->ListLowRemaining(kToday, 3);
    ASSERT_TRUE(gotLow) << gotLow.error().Text();
    EXPECT_EQ(testing::CardIDs(*gotLow), wantLow);
    EXPECT_EQ(gotLow->front().Member.ID, member_);
    EXPECT_EQ(testing::CardIDs(*repo_->ListLowRemaining(kToday, 1)), (std::vector<uint64_t>{ids[4], ids[10]}));
    auto gotExpiring = repo_->ListExpiring(kToday, Day(30));
    ASSERT_TRUE(gotExpiring) << gotExpiring.error().Text();
    EXPECT_EQ(testing::CardIDs(*gotExpiring), wantExpiring);
    EXPECT_EQ(gotExpiring->front().Member.Phone, "13800000001");
}

TEST_P(TimesCardRepositoryTest, OpeningWritesTheNamedCardItsItemsAndItsTrade) {
    // The figures agree with one another: the shares 6000 and 4000 make 10000, the parts 1800 and
    // 1200 make the commission of 3000, and 50000 × 600 / 10000 is 3000 too.
    const std::vector<TradeEmployeeInput> staff = {{11, "阿芳", 6000, 1800}, {12, "小王", 4000, 1200}};
    model::TradeCommission commission;
    commission.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
    commission.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    commission.CommissionRateBp = 600;
    commission.PerformanceAmount = 50000;
    commission.CommissionAmount = 3000;

    TimesCard card = Draft();
    ASSERT_TRUE(repo_->CreateWithItems(card, "洗车卡", staff, commission));
    ASSERT_NE(card.ID, 0u);
    EXPECT_EQ(card.Name, "洗车卡 #" + std::to_string(card.ID));
    EXPECT_EQ(card.CreatedAt, kToday + 15h);
    ASSERT_EQ(card.Items.size(), 2u);

    const TimesCard stored = repo_->FindByID(card.ID).value();
    EXPECT_EQ(stored.Name, card.Name);
    EXPECT_EQ(stored.Remark, "老客户");
    EXPECT_EQ(stored.ExpireDate, Day(29));
    EXPECT_EQ(stored.PayChannel, "cash") << "an empty channel is stored as cash";
    ASSERT_EQ(stored.Items.size(), 2u);
    // Items are read by their own row id, which follows the order of insertion.
    EXPECT_EQ(stored.Items[0].ConsumeItemID, 7u) << "items in the order given";
    EXPECT_EQ(stored.Items[1].ConsumeItemID, 3u);
    EXPECT_EQ(stored.Items[0].ID, card.Items[0].ID);
    EXPECT_EQ(stored.Items[1].TimesCardID, card.ID);
    EXPECT_EQ(stored.Member.ID, member_);
    EXPECT_EQ(stored.Admin.ID, 1u);
    // The card has not been voided, so its voiding account id is 0 and no account is attached.
    EXPECT_EQ(stored.VoidAdmin.ID, 0u);

    const auto trades = model::Select<model::Trade>(db(), "`times_card_id` = ?", {card.ID}).value();
    ASSERT_EQ(trades.size(), 1u);
    const model::Trade& t = trades[0];
    EXPECT_EQ(t.Type, model::TradeAction::kTimesCardOpen);
    EXPECT_EQ(t.MemberID, member_);
    EXPECT_EQ(t.BalanceDelta, 0);
    EXPECT_EQ(t.CashDelta, 50000);
    // The opening is paid from outside the balance, so the trade records the same balance before
    // and after.
    EXPECT_EQ(t.PreBalance, 8800);
    EXPECT_EQ(t.PostBalance, 8800);
    EXPECT_EQ(t.PayChannel, "cash");
    // The description was made inside the transaction; rebuilding it from the stored card must
    // give the same text.
    EXPECT_EQ(t.CardDesc, model::Describe(stored));
    // A search limited to position 0 is a starts-with test. It would fail if the description were
    // made before the name was set.
    EXPECT_EQ(t.CardDesc.rfind(card.Name + " · ", 0), 0u) << "the description begins with the final name";
    EXPECT_EQ(t.AdminID, 1u);
    EXPECT_EQ(t.CreatedAt, kToday + 15h);
    EXPECT_EQ(testing::TradePartsOf(db(), t.ID),
              (std::vector<testing::TradePart>{{11, 6000, 1800}, {12, 4000, 1200}}));
    const auto kept = testing::TradeCommissionOf(db(), t.ID);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->CommissionAmount, 3000);
    // The commission is credited to the account that opened the card.
    EXPECT_EQ(kept->SetByID, 1u);
    EXPECT_EQ(testing::StoredMember(db(), member_).Balance, 8800) << "the balance never moves";

    // An empty prefix falls back to a default card name.
    const TimesCard plain = Open(Draft(), "");
    EXPECT_EQ(plain.Name, "计次卡 #" + std::to_string(plain.ID));
}

TEST_P(TimesCardRepositoryTest, AnOpeningForAGoneMemberWritesNothing) {
    const uint64_t gone = testing::InsertMember(db(), "13800000002");
    testing::DeleteMember(db(), gone);
    // Covers a member that was deleted and an id that was not used at all; both must fail alike.
    for (uint64_t member : {gone, uint64_t{999}}) {
        TimesCard card = Draft();
        card.MemberID = member;
        auto st = repo_->CreateWithItems(card, "洗车卡", {{11, "阿芳", 10000, 0}}, std::nullopt);
        ASSERT_FALSE(st) << member;
        EXPECT_TRUE(st.error().Is(platform::sql::ErrRecordNotFound)) << st.error().Text();
        // The ids are filled in on a copy that is handed back only after the transaction succeeds.
        EXPECT_EQ(card.ID, 0u) << "the caller's card names no row";
    }
    for (auto table : {"times_cards", "times_card_items", "trades", "trade_employees"}) {
        EXPECT_EQ(testing::CountRows(db(), table), 0) << table;
    }
}

TEST_P(TimesCardRepositoryTest, AVoidEndsTheCardOnceAndKeepsWhoAndWhy) {
    const TimesCard card = Open(Draft());
    // Moves on an hour, so the void's stamp cannot be mistaken for the opening time.
    clock_.Set(kToday + 16h);
    EXPECT_EQ(repo_->Void(card.ID, "顾客退卡", 1).value(), 1);
    auto gone = repo_->FindByID(card.ID);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().Is(platform::sql::ErrRecordNotFound));

    // The second attempt brings another remark and another account; the checks below show that the
    // first ones were kept.
    EXPECT_EQ(repo_->Void(card.ID, "再次作废", 2).value(), 0) << "a voided card is voided once";
    EXPECT_EQ(repo_->Void(999, "不存在", 1).value(), 0);

    // This status widens the read to deleted rows, the one way here to see the card through the
    // repository again.
    const TimesCardPage voided = ListStatus("voided");
    ASSERT_EQ(voided.Rows.size(), 1u);
    const TimesCard& v = voided.Rows[0];
    EXPECT_EQ(v.VoidRemark, "顾客退卡");
    EXPECT_EQ(v.VoidAdminID, 1u);
    EXPECT_EQ(v.VoidAdmin.ID, 1u);
    // The stamp is held in whole seconds since the epoch, so the expected time is rounded down to
    // seconds.
    EXPECT_EQ(v.DeletedAt, static_cast<uint64_t>(std::chrono::floor<std::chrono::seconds>(kToday + 16h)
                                                     .time_since_epoch()
                                                     .count()));
    EXPECT_EQ(v.Items.size(), 2u);
    EXPECT_TRUE(ListStatus("").Rows.empty());
    EXPECT_EQ(testing::CountRows(db(), "trades"), 1) << "the opening trade stays";
}

TEST_P(TimesCardRepositoryTest, TheListFiltersPagesNewestFirstWithRelations) {
    const uint64_t other = testing::InsertMember(db(), "13800000002", 0, "小张");
    std::vector<uint64_t> mine;
    for (int i = 0; i < 3; ++i) {
        // Spacing the openings a minute apart gives each card a creation time of its own for the
        // newest-first order.
        clock_.Advance(1min);
        mine.push_back(Open(Draft()).ID);
    }
    TimesCard permanent = Draft();
    permanent.MemberID = other;
    permanent.Duration = model::TimesCardDuration(model::TimesCardDuration::kPermanent);
    permanent.CustomDays = 0;
    permanent.ExpireDate.reset();
    permanent.Items.clear();
    // The card covers every item by this flag, so its own item list is empty and must be read back
    // empty.
    permanent.AllItems = true;
    clock_.Advance(1min);
    const uint64_t theirs = Open(permanent).ID;

    const TimesCardPage all = ListStatus("");
    EXPECT_EQ(testing::CardIDs(all.Rows), (std::vector<uint64_t>{theirs, mine[2], mine[1], mine[0]}));
    EXPECT_EQ(all.Total, 4);
    EXPECT_EQ(all.Rows[0].Member.Nickname, "小张");
    EXPECT_TRUE(all.Rows[0].Items.empty());
    EXPECT_EQ(all.Rows[1].Items.size(), 2u);
    EXPECT_EQ(all.Rows[1].Admin.Username, "admin");

    TimesCardQuery q;
    q.MemberID = member_;
    q.Page = 2;
    q.PageSize = 2;
    const TimesCardPage second = List(q);
    // Only this member's three cards are counted. Page 2 of size 2 skips mine[2] and mine[1],
    // leaving the oldest.
    EXPECT_EQ(second.Total, 3);
    EXPECT_EQ(testing::CardIDs(second.Rows), (std::vector<uint64_t>{mine[0]}));

    TimesCardQuery byTier;
    byTier.Duration = model::TimesCardDuration(model::TimesCardDuration::kPermanent);
    EXPECT_EQ(testing::CardIDs(List(byTier).Rows), (std::vector<uint64_t>{theirs}));
    byTier.Status = model::TimesCardStatus(model::TimesCardStatus::kExpired);
    // Its expiry is NULL, and a SQL comparison with NULL is not true, so the expired filter drops
    // it.
    EXPECT_TRUE(List(byTier).Rows.empty()) << "a permanent card never expires";
}

TEST_P(TimesCardRepositoryTest, AMembersCardsComeByExpiryThenPermanentOnes) {
    using R = testing::TimesCardRow;
    // The insertion order differs from the expected one, so the expiry sort has work to do. Two
    // cards share Day(10) and two have no expiry, which tests that ties stay in id order.
    const uint64_t late = AddCard(R().From(kToday).Through(Day(10)).For({4}));
    const uint64_t forever = AddCard(R().From(kToday));
    const uint64_t soon = AddCard(R().From(kToday).Through(Day(5)));
    const uint64_t lateToo = AddCard(R().From(kToday).Through(Day(10)));
    const uint64_t foreverToo = AddCard(R().From(kToday));
    // This card and the other member's both expire first, so either would head the list if it
    // slipped in.
    const uint64_t voided = AddCard(R().From(kToday).Through(Day(1)));
    testing::VoidTimesCard(db(), voided);
    const uint64_t other = testing::InsertMember(db(), "13800000002");
    AddCard(R().Of(other).From(kToday).Through(Day(1)));

    auto cards = repo_->ListByMember(member_);
    ASSERT_TRUE(cards) << cards.error().Text();
    EXPECT_EQ(testing::CardIDs(*cards), (std::vector<uint64_t>{soon, late, lateToo, forever, foreverToo}));
    ASSERT_EQ(cards->front().ID, soon);
    EXPECT_EQ((*cards)[1].Items.size(), 1u);
    EXPECT_EQ((*cards)[1].Items[0].ConsumeItemID, 4u);
    // An unknown member gives an empty list, not an error.
    EXPECT_TRUE(repo_->ListByMember(999).value().empty());
}

TL_INSTANTIATE_FOR_ENGINES(TimesCardRepositoryTest);

}  // namespace
}  // namespace tellam::repository
