// The connector's count card queries over real cards, bills and templates,
// on both engines: which cards each answer holds, in what order, and what
// each card says about itself today.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/consume_item.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/times_card_template.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_service.h"
#include "service/timescard/times_card_service.h"
#include "service/timescard/times_card_template_service.h"
#include "testing/counting_db.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/times_card_rows.h"

namespace tellam::service {
namespace {

namespace c = infra::connector;
using model::TimePoint;
using namespace std::chrono_literals;

// Every card and use in these tests is dated relative to this local midnight, 10 March 2026, so
// expected day counts can be worked out from the offsets alone.
const TimePoint kToday = model::LocalMidnight(2026, 3, 10);
// Takes a signed offset in calendar days: Day(0) is 10 March, Day(-9) is 1 March and Day(20) is 30
// March, each at the start of the day.
TimePoint Day(int64_t fromToday) { return model::AddCalendarDays(kToday, fromToday).value(); }

// Builds a reader over real repositories and gives the tests helpers to write cards and uses. Rows
// are inserted through tdb_.db directly while the services hold counted_, so a statement count
// taken around a query covers the reader's own reads and not the setup.
class ConnectorReaderCardsTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Returning here does not stop the test body from running, so each test repeats this check
        // before it touches reader_, which is still null in that case.
        if (!Ready()) return;
        // Three in the afternoon. Uses written at kToday + 9h or + 10h are therefore already past
        // and belong to today, while kToday - 24h falls on yesterday.
        clock_.Set(kToday + 15h);
        // The services read through the counter; the fixtures write around it.
        counted_ = std::make_shared<testing::CountingDB>(tdb_.db);
        // The repositories take the general database type; counted_ keeps the concrete one so that
        // a test can still call Reset and Statements on the same object.
        std::shared_ptr<platform::sql::DB> db = counted_;
        TimesCardService::Deps d;
        d.cards = repository::NewTimesCardRepository(db, clock_);
        d.templates = repository::NewTimesCardTemplateRepository(db, clock_);
        d.bills = repository::NewBillRepository(db, clock_);
        d.items = repository::NewConsumeItemRepository(db, clock_);
        d.members = repository::NewMemberRepository(db, clock_);
        d.employees = repository::NewEmployeeRepository(db, clock_);
        // The template repository is kept because the template test creates its rows through it.
        // This copy, and the uses of d just below, must come before d is moved into the times card
        // service.
        templates_ = d.templates;
        ConnectorServices s;
        s.members =
            NewMemberService(d.members, repository::NewMemberLevelRepository(db, clock_), d.bills, clock_);
        s.timesTemplates = NewTimesCardTemplateService(d.templates, d.items);
        // This has to stay the last use of d: the member and template services above share its
        // repositories, and after the move those pointers are empty.
        s.times = NewTimesCardService(std::move(d), clock_);
        reader_ = NewConnectorReader(std::move(s), clock_);
        ann_ = testing::InsertMember(*tdb_.db, "13900000001", 0, "安");
        bo_ = testing::InsertMember(*tdb_.db, "13900000002", 0, "博");
    }

    // The first and last day both count, so a card from day -9 through day 20 lasts 30 days.
    // Without a last day the card is permanent, and with no items it is expected to cover all of
    // them.
    uint64_t Card(uint64_t member, int64_t uses, int64_t startDay, std::optional<int64_t> lastDay,
                  std::vector<uint64_t> items = {}) {
        testing::TimesCardRow row;
        row.Of(member).Uses(uses).From(Day(startDay)).For(std::move(items));
        if (lastDay) row.Through(Day(*lastDay));
        return testing::InsertTimesCard(*tdb_.db, row);
    }
    // Records a use as a bill dated at the given moment. The tests expect uses left to follow from
    // these bills: 10 uses with normal bills of 3 and 2 leave 5, and a canceled bill takes nothing
    // off.
    void Use(uint64_t member, uint64_t card, int64_t uses, TimePoint at,
             std::string_view status = model::BillStatus::kNormal) {
        testing::InsertTimesCardBill(*tdb_.db, member, card, at, {uses}, status);
    }
    // Keeps the order of the page, so comparing the result with a list checks the sorting as well
    // as the membership.
    static std::vector<uint64_t> IDs(const c::CardReminderPage& page) {
        std::vector<uint64_t> out;
        for (const auto& r : page.Items) out.push_back(r.CardID);
        return out;
    }

    // Declared before reader_, so it is destroyed after the reader that was built on it.
    base::FakeClock clock_;
    std::shared_ptr<testing::CountingDB> counted_;
    std::shared_ptr<repository::TimesCardTemplateRepository> templates_;
    std::shared_ptr<ConnectorReader> reader_;
    uint64_t ann_ = 0;
    uint64_t bo_ = 0;
    const base::Context ctx_ = base::Context::Background();
};

// Ann gets one card for each state plus a voided one, and Bo gets one that must not leak into her
// list. Four cards are expected back, each with its status, days and uses worked out for 10 March.
TEST_P(ConnectorReaderCardsTest, AMembersCardsComeNewestFirstAsTheyStandToday) {
    if (!Ready()) return;
    const uint64_t wash = testing::InsertItem(*tdb_.db, "洗车", 4000, 3800);
    const uint64_t dated = Card(ann_, 10, -9, 20, {wash});
    const uint64_t permanent = Card(ann_, 2, -30, std::nullopt);
    const uint64_t pending = Card(ann_, 5, 3, 10);
    // The last day is yesterday, so the card has run out although none of its uses were spent.
    const uint64_t expired = Card(ann_, 5, -40, -1);
    const uint64_t voided = Card(ann_, 5, -1, 5);
    Card(bo_, 5, -1, 5);
    // Voiding takes the card out of the answer altogether; it is not listed with a status of its
    // own.
    testing::VoidTimesCard(*tdb_.db, voided);
    // Midnight on 8 March, inside the card's dates but not today: it counts towards UsedTotal and
    // not towards UsedToday.
    Use(ann_, dated, 3, kToday - 48h);
    Use(ann_, dated, 2, kToday + 9h);
    Use(ann_, dated, 4, kToday + 10h, model::BillStatus::kCanceled);  // does not count
    // Spends both uses of a card that has no last day, so it must read as exhausted rather than
    // active.
    Use(ann_, permanent, 2, kToday - 24h);

    auto out = reader_->ListMemberCards(ctx_, ann_);
    ASSERT_TRUE(out) << out.error().Text();
    std::vector<uint64_t> ids;
    for (const auto& card : out->TimesCards) ids.push_back(card.ID);
    // Written in this order within a second: the id decides.
    EXPECT_EQ(ids, (std::vector<uint64_t>{expired, pending, permanent, dated}));

    const c::TimesCardOutput& d = out->TimesCards[3];
    EXPECT_EQ(d.Status, "active");
    EXPECT_EQ(d.StartDate, model::FormatDate(Day(-9)));
    EXPECT_EQ(d.ExpireDate, model::FormatDate(Day(20)));
    // Today and the last day both count: day 0 through day 20 is 21 days.
    EXPECT_EQ(d.RemainingDays, 21);
    // The normal bills of 3 and 2 add up to 5, of which the 2 at nine this morning are today's.
    // Had the canceled 4 counted, the total would be 9 and a single use would remain.
    EXPECT_EQ(d.UsedTotal, 5);
    EXPECT_EQ(d.UsedToday, 2);
    EXPECT_EQ(d.RemainingTimes, 5);
    EXPECT_EQ(d.Duration, "custom");
    // The label gives the whole span, 9 days before today, today itself and 20 after, which makes
    // 30, not the 21 that remain.
    EXPECT_EQ(d.DurationLabel, "自定义30天");
    EXPECT_EQ(d.Name, "洗车卡");
    // The item was inserted as 洗车, so the different text expected here shows that the answer takes
    // the name kept with the card and not the one in the item table.
    EXPECT_EQ(d.Items, std::vector<std::string>{"项目 " + std::to_string(wash)})
        << "the names stored on the card";
    EXPECT_FALSE(d.AllItems);

    const c::TimesCardOutput& p = out->TimesCards[2];
    EXPECT_EQ(p.Status, "exhausted");
    EXPECT_EQ(p.RemainingTimes, 0);
    // A card without an end has no date and no day count. A zero would look like the expired card
    // further down.
    EXPECT_EQ(p.ExpireDate, std::nullopt);
    EXPECT_EQ(p.RemainingDays, std::nullopt);
    EXPECT_EQ(p.DurationLabel, "永久");
    EXPECT_TRUE(p.AllItems);
    EXPECT_TRUE(p.Items.empty());

    EXPECT_EQ(out->TimesCards[1].Status, "pending");
    // Days 3 through 10 are 8 days; counting from today would give 11.
    EXPECT_EQ(out->TimesCards[1].RemainingDays, 8) << "counted from the start for a card not yet started";
    EXPECT_EQ(out->TimesCards[0].Status, "expired");
    // The day count stops at zero for a card that is past its end and does not go negative.
    EXPECT_EQ(out->TimesCards[0].RemainingDays, 0);
}

// A live member without cards gets an empty list, while an id of zero, a deleted member and an id
// no row has all give the same not-found error.
TEST_P(ConnectorReaderCardsTest, AMembersCardsNeedALiveMember) {
    if (!Ready()) return;
    auto none = reader_->ListMemberCards(ctx_, bo_);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->TimesCards.empty());
    testing::DeleteMember(*tdb_.db, bo_);
    for (uint64_t id : {uint64_t{0}, bo_, bo_ + 100}) {
        auto gone = reader_->ListMemberCards(ctx_, id);
        ASSERT_FALSE(gone) << id;
        EXPECT_TRUE(gone.error().Is(c::ErrMemberNotFound)) << id << ": " << gone.error().Text();
    }
}

// One card sits just inside and one just outside each limit of the query, so the four ids expected
// below also pin down the boundaries.
TEST_P(ConnectorReaderCardsTest, ExpiringCardsAreSoonestFirstWithoutDeletedHoldersOrUsedUpCards) {
    if (!Ready()) return;
    const uint64_t tomorrow = Card(ann_, 10, -5, 1);
    // A card whose last day is today can still be used, so it belongs to the list and comes first,
    // with one day remaining.
    const uint64_t today = Card(bo_, 10, -5, 0);
    const uint64_t sameDayA = Card(ann_, 10, -5, 7);
    // Ends on the same day as the card before it, so the order of the two falls to the id.
    const uint64_t sameDayB = Card(bo_, 10, -5, 7);
    Card(ann_, 10, -5, 31);  // beyond the default 30 days
    Card(ann_, 10, 1, 5);    // not started
    Card(ann_, 10, -5, -1);  // expired yesterday
    const uint64_t usedUp = Card(ann_, 2, -5, 3);
    Use(ann_, usedUp, 2, kToday - 24h);
    const uint64_t carl = testing::InsertMember(*tdb_.db, "13900000003", 0, "陈");
    Card(carl, 10, -5, 2);
    // The holder is deleted after the card was written. The card ends on day 2, within the window
    // and with uses left, so the deleted holder is the sole reason for its absence.
    testing::DeleteMember(*tdb_.db, carl);
    Use(ann_, tomorrow, 3, kToday + 9h);

    auto page = reader_->ListExpiringCards(ctx_, {30, "all", 1, 20});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(IDs(*page), (std::vector<uint64_t>{today, tomorrow, sameDayA, sameDayB}));
    EXPECT_EQ(page->Total, 4) << "the deleted holder's card is not counted";
    const c::CardReminderOutput& first = page->Items[0];
    EXPECT_EQ(first.RemainingDays, 1);
    EXPECT_EQ(first.ExpireDate, model::FormatDate(kToday));
    EXPECT_EQ(first.MemberNickname, "博");
    EXPECT_EQ(first.MemberPhone, "13900000002");
    EXPECT_EQ(first.Type, "timesCard");
    EXPECT_EQ(first.Status, "active");
    EXPECT_EQ(page->Items[1].RemainingDays, 2);
    // Three of ten uses were spent this morning.
    EXPECT_EQ(page->Items[1].RemainingTimes, 7);

    struct Case {
        c::ExpiringCardsQuery q;
        std::vector<uint64_t> want;
        // Counts the matches over all pages, so it stays at 4 even where the page asked for lies
        // past the end.
        int64_t total;
    };
    // Page 2 of size 3 holds the fourth card and page 3 nothing. A window of 1 day reaches
    // tomorrow, and 31 days takes in the card ending on day 31, raising the total to 5. The
    // storedValue kind matches none of these cards.
    const std::vector<Case> cases = {
        {{30, "timesCard", 2, 3}, {sameDayB}, 4},  {{30, "all", 3, 3}, {}, 4},
        {{1, "all", 1, 20}, {today, tomorrow}, 2}, {{31, "all", 1, 1}, {today}, 5},
        {{30, "storedValue", 1, 20}, {}, 0},
    };
    for (const Case& c : cases) {
        auto got = reader_->ListExpiringCards(ctx_, c.q);
        ASSERT_TRUE(got) << got.error().Text();
        EXPECT_EQ(IDs(*got), c.want) << c.q.Days << " " << c.q.Kind << " " << c.q.Page;
        EXPECT_EQ(got->Total, c.total) << c.q.Days << " " << c.q.Kind << " " << c.q.Page;
    }
}

// The limit of 3 is inclusive and zero is left out: cards with 1, 3 and 2 uses left are listed,
// those with 9 and 0 are not. Permanent cards have no date to sort by and go last.
TEST_P(ConnectorReaderCardsTest, NearlyUsedUpCardsPutThePermanentOnesAfterEveryDatedCard) {
    if (!Ready()) return;
    const uint64_t permanent = Card(ann_, 4, -5, std::nullopt);
    Use(ann_, permanent, 2, kToday - 24h);
    // Exactly at the limit with its 3 uses untouched. It ends on day 200 and still precedes the
    // permanent card, which has fewer uses left.
    const uint64_t late = Card(bo_, 3, -5, 200);
    const uint64_t soon = Card(ann_, 1, -5, 10);
    Card(ann_, 9, -5, 10);  // 9 uses left
    const uint64_t gone = Card(ann_, 2, -5, 4);
    Use(ann_, gone, 2, kToday + 9h);  // none left
    const uint64_t carl = testing::InsertMember(*tdb_.db, "13900000003", 0, "陈");
    Card(carl, 2, -5, 3);
    testing::DeleteMember(*tdb_.db, carl);

    auto page = reader_->ListLowRemainingTimesCards(ctx_, {3, 1, 20});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(IDs(*page), (std::vector<uint64_t>{soon, late, permanent}));
    EXPECT_EQ(page->Total, 3);
    const c::CardReminderOutput& p = page->Items[2];
    // A reminder shows a missing end as an empty string, unlike the member's card list, where the
    // date is absent.
    EXPECT_EQ(p.ExpireDate, "");
    EXPECT_EQ(p.RemainingDays, std::nullopt);
    EXPECT_EQ(p.RemainingTimes, 2);
    EXPECT_EQ(page->Items[0].RemainingTimes, 1);

    // With two cards to a page, the permanent one is alone on the second, so the ordering holds
    // across pages and not just within one.
    auto one = reader_->ListLowRemainingTimesCards(ctx_, {3, 2, 2});
    ASSERT_TRUE(one);
    EXPECT_EQ(IDs(*one), std::vector<uint64_t>{permanent});
    EXPECT_EQ(one->Total, 3);
}

// Valid is about the items a template covers, and is separate from Enabled: a template needs all
// items or a non-empty list in which every item is live and enabled.
TEST_P(ConnectorReaderCardsTest, TemplatesSayWhetherACardCanStillBeOpenedFromThem) {
    if (!Ready()) return;
    auto& db = *tdb_.db;
    const uint64_t wash = testing::InsertItem(db, "洗车", 4000, 3800);
    const uint64_t wax = testing::InsertItem(db, "打蜡", 9000, 8000);
    const uint64_t polish = testing::InsertItem(db, "抛光", 9000, 8000);
    auto add = [&](std::string name, std::vector<uint64_t> items, bool allItems, bool enabled) {
        model::TimesCardTemplate t;
        t.Name = std::move(name);
        t.Duration = model::TimesCardDuration(model::TimesCardDuration::kMonth);
        t.TotalTimes = 8;
        t.OpenAmount = 30000;
        t.AllItems = allItems;
        t.Enabled = enabled;
        t.Sort = 10;
        for (uint64_t id : items) {
            model::TimesCardTemplateItem i;
            i.ConsumeItemID = id;
            // Deliberately differs from the name in the item table, so the expected output reveals
            // which of the two was read.
            i.ItemName = "旧名" + std::to_string(id);
            t.Items.push_back(i);
        }
        // The repository fills in the id of the template it is given, which is what the lambda
        // returns.
        EXPECT_TRUE(templates_->CreateWithItems(t));
        return t.ID;
    };
    const uint64_t all = add("全部项目卡", {}, true, true);
    // Covers nothing at all, neither all items nor a list, so no card could be opened from it.
    const uint64_t none = add("空卡", {}, false, true);
    const uint64_t fine = add("洗车卡", {wash}, false, true);
    // One usable item is not enough: once 打蜡 is disabled below, the whole template stops being
    // valid.
    const uint64_t disabled = add("打蜡卡", {wash, wax}, false, true);
    const uint64_t deleted = add("抛光卡", {polish}, false, true);
    const uint64_t off = add("停用卡", {wash}, false, false);
    ASSERT_TRUE(db.Exec("UPDATE `consume_items` SET `enabled` = ? WHERE `id` = ?", {false, wax}));
    auto removed = model::SoftDeleteByID<model::ConsumeItem>(db, polish, clock_.Now());
    ASSERT_TRUE(removed && *removed == 1);

    auto out = reader_->ListCardTemplates(ctx_, "all", false);
    ASSERT_TRUE(out) << out.error().Text();
    std::map<uint64_t, c::TimesCardTemplateOutput> byID;
    std::vector<uint64_t> order;
    for (const auto& t : out->TimesCards) {
        byID[t.ID] = t;
        order.push_back(t.ID);
    }
    EXPECT_EQ(order, (std::vector<uint64_t>{all, none, fine, disabled, deleted, off})) << "same sort: by id";
    struct Case {
        uint64_t id;
        bool valid;
        std::vector<std::string> items;
    };
    // Items still in the table show their current name, even when disabled. The deleted one falls
    // back to the name stored with the template.
    const std::vector<Case> cases = {
        {all, true, {}},
        {none, false, {}},
        {fine, true, {"洗车"}},
        {disabled, false, {"洗车", "打蜡"}},
        {deleted, false, {"旧名" + std::to_string(polish)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byID[c.id].Valid, c.valid) << byID[c.id].Name;
        EXPECT_EQ(byID[c.id].Items, c.items) << byID[c.id].Name;
    }
    EXPECT_EQ(byID[fine].DurationLabel, "1个月");
    EXPECT_EQ(byID[fine].OpenAmountCents, 30000);
    EXPECT_FALSE(byID[off].Enabled);

    auto enabled = reader_->ListCardTemplates(ctx_, "timesCard", true);
    ASSERT_TRUE(enabled);
    // Of the six templates the disabled one is dropped. The three invalid ones stay, because the
    // filter looks at the template's own switch.
    EXPECT_EQ(enabled->TimesCards.size(), 5u);
    auto other = reader_->ListCardTemplates(ctx_, "storedValue", false);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->TimesCards.empty());
}

// Records the statement count of each query with one card, adds six more cards over two holders,
// and expects the counts not to move.
TEST_P(ConnectorReaderCardsTest, AnAnswerReadsAsManyStatementsForManyCardsAsForOne) {
    if (!Ready()) return;
    using Query = std::function<bool()>;
    const std::vector<std::pair<std::string, Query>> queries = {
        {"member cards", [&] { return reader_->ListMemberCards(ctx_, ann_).has_value(); }},
        {"expiring",
         [&] {
             return reader_->ListExpiringCards(ctx_, {30, "all", 1, 20}).has_value();
         }},
        {"low remaining",
         [&] {
             return reader_->ListLowRemainingTimesCards(ctx_, {3, 1, 20}).has_value();
         }},
    };
    auto statements = [&] {
        std::vector<int64_t> out;
        for (const auto& [name, run] : queries) {
            // Clears the counter before each query, so every entry stands for that query alone.
            counted_->Reset();
            EXPECT_TRUE(run()) << name;
            out.push_back(counted_->Statements());
        }
        return out;
    };
    int items = 0;
    auto addCard = [&](uint64_t member) {
        const uint64_t item = testing::InsertItem(*tdb_.db, "项目" + std::to_string(++items), 1000, 900);
        // With its own item, one of three uses spent and an end on day 6, each card qualifies for
        // all three kinds of answer when its holder matches. A lookup per item or per use would
        // show up as extra statements.
        const uint64_t card = Card(member, 3, -5, 6, {item});
        Use(member, card, 1, kToday + 9h);
    };
    addCard(ann_);
    const std::vector<int64_t> one = statements();
    for (int i = 0; i < 3; ++i) {
        addCard(ann_);
        addCard(bo_);
    }
    EXPECT_EQ(statements(), one) << "uses, holders and items are read once per answer, not once per card";
}

// Without the bill_items table the uses cannot be read, and each query must report that instead of
// showing cards with their full count.
TEST_P(ConnectorReaderCardsTest, AFailedReadIsPassedOn) {
    if (!Ready()) return;
    ASSERT_TRUE(tdb_.db->Exec("DROP TABLE `bill_items`"));
    // This card falls within both reminder lists, so neither query can answer without looking up
    // its uses.
    Card(ann_, 3, -5, 3);
    EXPECT_FALSE(reader_->ListExpiringCards(ctx_, {30, "all", 1, 20}));
    EXPECT_FALSE(reader_->ListLowRemainingTimesCards(ctx_, {3, 1, 20}));
    auto cards = reader_->ListMemberCards(ctx_, ann_);
    ASSERT_FALSE(cards);
    // A database failure must not be mistaken for a missing member, which the caller would read as
    // a statement about the data.
    EXPECT_FALSE(cards.error().Is(c::ErrMemberNotFound));
}

// The parameterised tests above run through this instantiation, once per engine.
TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderCardsTest);

}  // namespace
}  // namespace tellam::service
