/*
 * Exercises the count card service through real repositories on a migrated database, once for each
 * database engine. The fixture fixes the clock at 15:00 on 10 March 2026 and creates one member
 * with a balance and two items, so dates and counts come out the same on each run. Tests of
 * opening go through the service and then read the stored card, trade and commission back. Tests
 * of the reads mostly insert card and bill rows directly, which allows states an opening would
 * refuse, such as a start in the past.
 */
#include "service/timescard/times_card_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "service/catalogue/consume_item_service.h"
#include "service/timescard/times_card_checks.h"
#include "service/timescard/times_card_template_service.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/times_card_rows.h"
#include "testing/trade_rows.h"

namespace tellam::service {
namespace {

using model::TimePoint;
using model::TimesCard;
using model::TimesCardDuration;
using namespace std::chrono_literals;

// Midnight, while the clock stands at 15:00: a date that equals this one must have been cut to the
// day by the service.
const TimePoint kToday = model::LocalMidnight(2026, 3, 10);

// Day(29) is 8 April and Day(-1) is 9 March, both at midnight.
TimePoint Day(int64_t fromToday) { return model::AddCalendarDays(kToday, fromToday).value(); }

// An opening as the page sends it, with the start date the controller
// parses from it.
struct Opening : TimesCardOpenRequest {
    // Left at the zero time point, it stands for a request without a start date.
    TimePoint Start{};
};

// A commission draft that gives all of it to `employee`.
PrepaidCommissionInput WholeTo(uint64_t employee, std::string_view mode, int64_t rateOrAmount) {
    // The last argument is an amount in fixed mode and otherwise a rate in hundredths of a
    // percent: 1000 takes 3000 from a price of 30000, but exactly 1000 when fixed.
    PrepaidCommissionInput draft;
    draft.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    draft.CommissionMode = model::CommissionMode(mode);
    (mode == model::CommissionMode::kFixed ? draft.FixedAmount : draft.CommissionRateBp) = rateOrAmount;
    // 10000 is the whole, in the same hundredths of a percent as the rate.
    draft.Shares = {{employee, 10000}};
    return draft;
}

// Holds the service with the member and items the tests share, and helpers that either go through
// the service or write rows past it.
class TimesCardServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a database nothing below can be built, and the service pointer stays null.
        if (!Ready()) return;
        clock_.Set(kToday + 15h);
        TimesCardService::Deps d;
        d.cards = repository::NewTimesCardRepository(tdb_.db, clock_);
        d.templates = repository::NewTimesCardTemplateRepository(tdb_.db, clock_);
        d.bills = repository::NewBillRepository(tdb_.db, clock_);
        d.items = repository::NewConsumeItemRepository(tdb_.db, clock_);
        d.members = repository::NewMemberRepository(tdb_.db, clock_);
        d.employees = repository::NewEmployeeRepository(tdb_.db, base::SystemClock());
        // Copied out before the dependencies are moved into the service, so the tests can create
        // and delete templates through the same repository.
        templates_ = d.templates;
        svc_ = NewTimesCardService(std::move(d), clock_);
        // The balance is there to be left alone: an opening is paid from outside, and 6600 must
        // still stand afterwards.
        member_ = testing::InsertMemberWithBalance(db(), "13800000001", 6600);
        wash_ = testing::InsertItem(db(), "洗车", 4000, 3800);
        wax_ = testing::InsertItem(db(), "打蜡", 9000, 8000);
    }

    platform::sql::DB& db() { return *tdb_.db; }
    // A request that is valid as it stands, so a test can change one field and know what caused
    // the outcome. It names no items, start date, channel or staff, which leaves those defaults to
    // be tested.
    Opening Input() {
        Opening in;
        in.MemberID = member_;
        in.Duration = TimesCardDuration(TimesCardDuration::kCustom);
        in.CustomDays = 30;
        in.TotalTimes = 10;
        in.Amount = 50000;
        return in;
    }
    // For openings expected to succeed. A failure is recorded and an empty response returned, so
    // the test runs on unless it asserts on the id itself.
    TimesCardResponse Open(const Opening& in) {
        auto card = svc_->Open(in, in.Start, 1);
        EXPECT_TRUE(card) << card.error().Text();
        return card ? *card : TimesCardResponse{};
    }
    model::Trade OpeningTrade(uint64_t card) {
        auto rows = model::Select<model::Trade>(db(), "`times_card_id` = ?", {card}).value();
        // An opening must write exactly one trade; a second one fails here even if the first looks
        // right.
        EXPECT_EQ(rows.size(), 1u) << "trades of card " << card;
        return rows.empty() ? model::Trade{} : rows.front();
    }
    // No items means a template for all items. Tier, uses, daily limit and price all differ from
    // those of Input, so a card shows which of the two its terms came from.
    uint64_t AddTemplate(std::string name, std::vector<uint64_t> items, bool enabled = true) {
        model::TimesCardTemplate t;
        t.Name = std::move(name);
        t.Duration = TimesCardDuration(TimesCardDuration::kMonth);
        t.TotalTimes = 8;
        t.DailyLimit = 1;
        t.OpenAmount = 30000;
        t.AllItems = items.empty();
        t.Enabled = enabled;
        for (uint64_t id : items) {
            model::TimesCardTemplateItem i;
            i.ConsumeItemID = id;
            i.ItemName = "项目";
            t.Items.push_back(i);
        }
        EXPECT_TRUE(templates_->CreateWithItems(t));
        // The id is set by the write above.
        return t.ID;
    }
    uint64_t AddEmployee(std::string name) {
        model::Employee e;
        e.Name = std::move(name);
        EXPECT_TRUE(model::Insert(db(), e, base::SystemClock().Now()));
        return e.ID;
    }
    // Writes the row without the service, so there is no opening trade and no check of the terms.
    // A row that names no member or start gets the fixture's member and today.
    uint64_t AddCard(testing::TimesCardRow row) {
        if (row.MemberID == 0) row.Of(member_);
        if (row.StartDate == TimePoint{}) row.From(kToday);
        return testing::InsertTimesCard(db(), row);
    }
    // Uses exist only as bills. The default time, 09:00, is earlier on the clock's own day, so it
    // counts towards both today and the total.
    void Use(uint64_t card, int64_t uses, TimePoint at = kToday + 9h) {
        testing::InsertTimesCardBill(db(), member_, card, at, {uses});
    }
    void DisableItem(uint64_t id) {
        ASSERT_TRUE(db().Exec("UPDATE `consume_items` SET `enabled` = ? WHERE `id` = ?", {false, id}));
    }

    // Declared before the service, which keeps a reference to it; members are destroyed in reverse
    // order, so the clock goes last.
    base::FakeClock clock_;
    std::shared_ptr<repository::TimesCardTemplateRepository> templates_;
    std::shared_ptr<TimesCardService> svc_;
    uint64_t member_ = 0, wash_ = 0, wax_ = 0;
};

TEST_P(TimesCardServiceTest, ACardOfItsOwnValuesIsPaidInFullAndDescribedOnItsTrade) {
    Opening in = Input();
    // The 0 and the second washing item must vanish, leaving washing and waxing in the order first
    // named.
    in.ItemIDs = {wash_, 0, wash_, wax_};
    in.DailyLimit = 2;
    in.Remark = "老客户";
    const TimesCardResponse card = Open(in);
    // Stops here if the opening failed, since the checks below would only compare an empty
    // response.
    ASSERT_NE(card.ID, 0u);
    EXPECT_EQ(card.Name, "计次卡 #" + std::to_string(card.ID));
    EXPECT_EQ(card.StartDate, kToday) << "no start date: today";
    EXPECT_EQ(card.ExpireDate, Day(29)) << "30 days counting today";
    EXPECT_EQ(card.CustomDays, 30);
    EXPECT_EQ(card.OpenAmount, 50000);
    EXPECT_EQ(card.CashPay, 50000);
    // The request named no channel.
    EXPECT_EQ(card.PayChannel, "cash");
    EXPECT_FALSE(card.AllItems);
    EXPECT_EQ(card.Member.ID, 0u) << "as written, without relations";
    ASSERT_EQ(card.Items.size(), 2u) << "repeats and 0 dropped";
    EXPECT_EQ(card.Items[0].ConsumeItemID, wash_);
    EXPECT_EQ(card.Items[0].ItemName, "洗车");
    EXPECT_EQ(card.Items[1].ConsumeItemID, wax_);

    // Read back from the database, because the answer above is built from the card in memory: here
    // the items have ids and the member is loaded.
    const TimesCard stored = svc_->GetByID(card.ID).value();
    ASSERT_EQ(stored.Items.size(), 2u);
    EXPECT_NE(stored.Items[1].ID, 0u);
    EXPECT_EQ(stored.Member.ID, member_);
    EXPECT_EQ(stored.Remark, "老客户");
    const model::Trade t = OpeningTrade(card.ID);
    EXPECT_EQ(t.Type, model::TradeAction::kTimesCardOpen);
    // The price shows up as cash only, so the balance before and after the trade is the same.
    EXPECT_EQ(t.BalanceDelta, 0);
    EXPECT_EQ(t.CashDelta, 50000);
    EXPECT_EQ(t.PreBalance, 6600);
    EXPECT_EQ(t.PostBalance, 6600);
    // The trade keeps its own description, which must match the card with its final name and
    // items.
    EXPECT_EQ(t.CardDesc, model::Describe(stored));
    EXPECT_EQ(testing::StoredMember(db(), member_).Balance, 6600);

    // Every other tier keeps no custom days; a permanent card has no expiry.
    struct Case {
        std::string_view tier;
        std::optional<TimePoint> expire;
    };
    // All three requests still carry 30 custom days. Seven days count today and end on Day(6),
    // whereas a month from 10 March ends on 10 April, the same day of the next month.
    for (const Case& c : {Case{TimesCardDuration::kPermanent, std::nullopt}, Case{TimesCardDuration::kDay7, Day(6)},
                          Case{TimesCardDuration::kMonth, model::LocalMidnight(2026, 4, 10)}}) {
        Opening other = Input();
        other.Duration = TimesCardDuration(c.tier);
        other.PayChannel = model::PayChannel("wechat");
        const TimesCardResponse opened = Open(other);
        EXPECT_EQ(opened.CustomDays, 0) << c.tier;
        EXPECT_EQ(opened.ExpireDate, c.expire) << c.tier;
        // No items were named in the request.
        EXPECT_TRUE(opened.AllItems) << c.tier;
        EXPECT_EQ(OpeningTrade(opened.ID).PayChannel, "wechat") << c.tier;
    }
}

// The request and the template disagree on purpose, so each check below tells which one was used.
TEST_P(TimesCardServiceTest, ATemplateDecidesTheTermsAndNamesTheCard) {
    const uint64_t tpl = AddTemplate("洗车月卡", {wax_, wash_});
    const uint64_t fang = AddEmployee("阿芳");
    Opening in = Input();  // its custom tier, uses, amount and items are not used
    in.TemplateID = tpl;
    in.ItemIDs = {wash_};
    // A time within tomorrow, to show that only its day is kept.
    in.Start = Day(1) + 10h;
    in.PayChannel = model::PayChannel("alipay");
    in.EmployeeIDs = {fang};
    // 10% also tells the two prices apart: 3000 from the template's 30000, but 5000 had the
    // request's 50000 counted.
    in.Commission = WholeTo(fang, model::CommissionMode::kRatio, 1000);

    const TimesCardResponse card = Open(in);
    EXPECT_EQ(card.Name, "洗车月卡 #" + std::to_string(card.ID));
    EXPECT_EQ(card.Duration, "month");
    EXPECT_EQ(card.CustomDays, 0);
    EXPECT_EQ(card.StartDate, Day(1)) << "the start is a day";
    // One month from the start on 11 March, not from today.
    EXPECT_EQ(card.ExpireDate, model::LocalMidnight(2026, 4, 11));
    EXPECT_EQ(card.TotalTimes, 8);
    EXPECT_EQ(card.DailyLimit, 1);
    EXPECT_EQ(card.OpenAmount, 30000);
    ASSERT_EQ(card.Items.size(), 2u);
    EXPECT_EQ(card.Items[0].ConsumeItemID, wax_) << "the template's items in their order";
    EXPECT_EQ(card.Items[1].ConsumeItemID, wash_);

    const model::Trade t = OpeningTrade(card.ID);
    EXPECT_EQ(t.CashDelta, 30000);
    EXPECT_EQ(t.PayChannel, "alipay");
    EXPECT_EQ(t.CardDesc, model::Describe(svc_->GetByID(card.ID).value()));
    EXPECT_EQ(testing::TradePartsOf(db(), t.ID), (std::vector<testing::TradePart>{{fang, 10000, 3000}}))
        << "10% of the template's price";
    ASSERT_TRUE(testing::TradeCommissionOf(db(), t.ID));
    EXPECT_EQ(testing::TradeCommissionOf(db(), t.ID)->PerformanceAmount, 30000);

    // The request is used again and still names the washing item and the employee.
    const uint64_t everything = AddTemplate("全场卡", {});
    in.TemplateID = everything;
    // Without a commission the employee is still recorded on the trade, with a share and an amount
    // of 0.
    in.Commission.reset();
    const TimesCardResponse all = Open(in);
    EXPECT_TRUE(all.AllItems) << "the request's items do not count either";
    EXPECT_TRUE(all.Items.empty());
    EXPECT_EQ(testing::TradePartsOf(db(), OpeningTrade(all.ID).ID),
              (std::vector<testing::TradePart>{{fang, 0, 0}}));
}

// Each refusal comes before anything is written.
TEST_P(TimesCardServiceTest, ARefusedOpeningWritesNothing) {
    const uint64_t gone = testing::InsertMember(db(), "13800000002");
    testing::DeleteMember(db(), gone);
    const uint64_t off = testing::InsertItem(db(), "停用项目", 1000, 1000, false);
    const uint64_t offTemplate = AddTemplate("停用卡种", {wash_}, false);
    const uint64_t deletedTemplate = AddTemplate("删除卡种", {wash_});
    ASSERT_TRUE(templates_->Delete(deletedTemplate));
    // AddTemplate cannot make this one, as an empty list there means all items. It is created with
    // an item and then emptied by SQL.
    const uint64_t emptyTemplate = AddTemplate("空卡种", {wash_});
    ASSERT_TRUE(db().Exec("UPDATE `times_card_templates` SET `all_items` = ? WHERE `id` = ?", {false, emptyTemplate}));
    ASSERT_TRUE(db().Exec("DELETE FROM `times_card_template_items` WHERE `template_id` = ?", {emptyTemplate}));
    const uint64_t staleTemplate = AddTemplate("打蜡卡", {wash_, wax_});
    // Comes after the template is stored, so the template itself was valid when made. The washing
    // item stays enabled for the other cases.
    DisableItem(wax_);
    // None of these 21 employees exist, so the expected error also shows that the number is
    // checked before the employees are looked up.
    std::vector<uint64_t> crowd;
    for (int i = 0; i < 21; ++i) crowd.push_back(i + 1);

    // Each case starts from a fresh valid request and changes only what its edit touches.
    auto with = [&](std::function<void(Opening&)> edit) {
        Opening in = Input();
        edit(in);
        return in;
    };
    struct Case {
        const char* what;
        Opening in;
        // Refers to the error constant itself, since errors are told apart by identity and not by
        // text.
        const Error& want;
    };
    // Two cases lie close to a limit. Yesterday at 23:00 is only 16 hours before the clock but
    // still the day before. 3650 custom days are within the range, where 3651 are not, so from
    // 2261 only the expiry calculation can refuse them.
    const std::vector<Case> cases = {
        {"missing member", with([](auto& in) { in.MemberID = 999; }), repository::ErrMemberNotFound},
        {"deleted member", with([&](auto& in) { in.MemberID = gone; }), repository::ErrMemberNotFound},
        {"missing template", with([](auto& in) { in.TemplateID = 999; }), ErrTimesCardTemplateNotFound},
        {"deleted template", with([&](auto& in) { in.TemplateID = deletedTemplate; }), ErrTimesCardTemplateNotFound},
        {"disabled template", with([&](auto& in) { in.TemplateID = offTemplate; }), ErrTimesCardTemplateDisabled},
        {"template without items", with([&](auto& in) { in.TemplateID = emptyTemplate; }),
         ErrTimesCardTemplateInvalid},
        {"template item disabled since", with([&](auto& in) { in.TemplateID = staleTemplate; }),
         ErrConsumeItemDisabled},
        {"unknown tier", with([](auto& in) { in.Duration = TimesCardDuration("week"); }),
         ErrTimesCardDurationInvalid},
        {"custom 3651 days", with([](auto& in) { in.CustomDays = 3651; }), ErrTimesCardCustomDaysRange},
        {"no uses", with([](auto& in) { in.TotalTimes = 0; }), ErrTimesCardTotalTimes},
        {"negative daily limit", with([](auto& in) { in.DailyLimit = -1; }), ErrTimesCardDailyLimit},
        {"no price", with([](auto& in) { in.Amount = 0; }), ErrTimesCardAmount},
        {"start yesterday", with([](auto& in) { in.Start = Day(-1) + 23h; }), ErrTimesCardStartBeforeToday},
        {"expiry beyond the calendar",
         with([](auto& in) { in.Start = model::LocalMidnight(2261, 1, 1), in.CustomDays = 3650; }),
         ErrTimesCardDurationInvalid},
        {"unknown channel", with([](auto& in) { in.PayChannel = model::PayChannel("card"); }), model::ErrPayChannelInvalid},
        {"missing item", with([](auto& in) { in.ItemIDs = {999}; }), ErrConsumeItemNotFound},
        {"disabled item", with([&](auto& in) { in.ItemIDs = {wash_, off}; }), ErrConsumeItemDisabled},
        {"unknown employee", with([](auto& in) { in.EmployeeIDs = {999}; }), ErrTradeEmployeeMissing},
        {"too many employees", with([&](auto& in) { in.EmployeeIDs = crowd; }), ErrTooManyTradeEmployees},
    };
    for (const auto& c : cases) {
        auto r = svc_->Open(c.in, c.in.Start, 1);
        // A request that is accepted ends the test here, as its rows would spoil the count below.
        ASSERT_FALSE(r) << c.what;
        EXPECT_TRUE(r.error().Is(c.want)) << c.what << ": " << r.error().Text();
    }
    // Counted once after all cases: no opening in this test succeeds, so a row in any of these
    // tables comes from a refused one.
    for (auto table : {"times_cards", "times_card_items", "trades", "trade_employees", "trade_commissions"}) {
        EXPECT_EQ(testing::CountRows(db(), table), 0) << table;
    }
}

TEST_P(TimesCardServiceTest, AVoidedCardIsGoneButItsOpeningStays) {
    Opening in = Input();
    const uint64_t fang = AddEmployee("阿芳");
    in.EmployeeIDs = {fang};
    // A fixed amount, so the employee's part is 1000 whatever the price.
    in.Commission = WholeTo(fang, model::CommissionMode::kFixed, 1000);
    const TimesCardResponse card = Open(in);
    const uint64_t trade = OpeningTrade(card.ID).ID;

    ASSERT_TRUE(svc_->Void(card.ID, "顾客退卡", 1));
    // A voided card and one that never existed must look the same to callers, both when voiding
    // and when reading.
    for (uint64_t id : {card.ID, uint64_t{999}}) {
        auto again = svc_->Void(id, "再次作废", 1);
        ASSERT_FALSE(again) << id;
        EXPECT_TRUE(again.error().Is(ErrTimesCardNotFound)) << again.error().Text();
        auto read = svc_->GetByID(id);
        ASSERT_FALSE(read) << id;
        EXPECT_TRUE(read.error().Is(ErrTimesCardNotFound));
    }
    // Voiding takes back neither the trade nor the commission earned on it.
    EXPECT_EQ(OpeningTrade(card.ID).ID, trade);
    EXPECT_EQ(testing::TradePartsOf(db(), trade), (std::vector<testing::TradePart>{{fang, 10000, 1000}}));
    EXPECT_TRUE(testing::TradeCommissionOf(db(), trade));
    // The voided card is still found when the list is asked for that status.
    TimesCardListRequest voided;
    voided.Status = model::TimesCardStatus(model::TimesCardStatus::kVoided);
    const auto page = svc_->List(voided).value();
    ASSERT_EQ(page.List.size(), 1u);
    EXPECT_EQ(page.List[0].VoidRemark, "顾客退卡") << "the second void left the remark";
}

TEST_P(TimesCardServiceTest, TheListsLookAheadWithinTheirBounds) {
    using R = testing::TimesCardRow;
    // Dated cards with more uses than any low list looks for.
    auto dated = [](TimePoint last) { return R().Uses(500).Through(last); };
    // These four lie on both sides of the two limits: 30 is the last day of the default, 365 the
    // last day that can be asked for.
    const uint64_t in30 = AddCard(dated(Day(30)));
    const uint64_t in31 = AddCard(dated(Day(31)));
    const uint64_t in365 = AddCard(dated(Day(365)));
    AddCard(dated(Day(366)));
    // A card ending today still belongs in the list. It is inserted after the later ones but
    // expected first, so the order follows the last day.
    const uint64_t today = AddCard(dated(kToday).From(Day(-3)));
    // Ends tomorrow but has no uses left, so neither list may show it.
    const uint64_t usedUp = AddCard(R().Through(Day(1)).Uses(2));
    Use(usedUp, 2);
    AddCard(dated(Day(2)).From(Day(1)));  // not started

    struct Case {
        // The second loop uses this same field for the number of uses, not days.
        int64_t days;
        std::vector<uint64_t> want;
    };
    // 0 and -5 fall back to 30 days, and 1000 is cut to 365, which still leaves out the card
    // ending on day 366.
    for (const Case& c : {Case{0, {today, in30}}, Case{-5, {today, in30}}, Case{30, {today, in30}},
                          Case{1000, {today, in30, in31, in365}}}) {
        auto got = svc_->ListExpiring(c.days);
        ASSERT_TRUE(got) << got.error().Text();
        EXPECT_EQ(testing::CardIDs(*got), c.want) << c.days << " days";
    }

    const uint64_t one = AddCard(R().Uses(5));
    // One use of five is left. The card is low by what remains, not by the five it was sold with.
    Use(one, 4);
    const uint64_t three = AddCard(R().Uses(3));
    const uint64_t four = AddCard(R().Uses(4));
    const uint64_t hundred = AddCard(R().Uses(100));
    AddCard(R().From(Day(1)).Uses(1));  // not started
    // 0 falls back to 3 uses and 1000 is cut to 100, so the card with exactly 100 left is included
    // while the dated ones with 500 are not.
    for (const Case& c : {Case{0, {one, three}}, Case{3, {one, three}}, Case{4, {one, three, four}},
                          Case{1000, {one, three, four, hundred}}}) {
        auto got = svc_->ListLowRemaining(c.days);
        ASSERT_TRUE(got) << got.error().Text();
        EXPECT_EQ(testing::CardIDs(*got), c.want) << "most " << c.days;
    }
}

TEST_P(TimesCardServiceTest, UsageAndCardsForAnItemCountTodaysUses) {
    using R = testing::TimesCardRow;
    // The cards are inserted by last day, with the open-ended ones at the end, so the order
    // expected below does not depend on chance.
    const uint64_t waxOnly = AddCard(R().Through(Day(5)).For({wax_}));
    const uint64_t usedUp = AddCard(R().Through(Day(6)).Uses(2));
    const uint64_t washDated = AddCard(R().Through(Day(9)).For({wash_}).PerDay(3));
    const uint64_t everything = AddCard(R());
    const uint64_t notYet = AddCard(R().From(Day(1)));
    // 22:00 yesterday: these uses count in the total but not for today, only two hours before
    // midnight.
    Use(usedUp, 2, kToday - 2h);
    Use(washDated, 1);
    // Together with the use above, the total is 2 and today's count 1, which stays under the limit
    // of 3 a day.
    Use(washDated, 1, Day(-1));

    const auto usage = svc_->Usage({waxOnly, usedUp, washDated}).value();
    // The waxing card has no bills and therefore no entry, not an entry of zeros.
    EXPECT_EQ(usage, (std::map<uint64_t, TimesCardUsage>{{usedUp, {2, 0}}, {washDated, {2, 1}}}));

    auto list = svc_->ListForItem(member_, wash_);
    ASSERT_TRUE(list) << list.error().Text();
    std::vector<std::pair<uint64_t, std::string>> got;
    for (const auto& u : *list) got.emplace_back(u.Card.ID, u.Reason.str());
    // The two usable cards move ahead of the three others, and within each group the earlier order
    // is kept.
    EXPECT_EQ(got, (std::vector<std::pair<uint64_t, std::string>>{{washDated, ""},
                                                                  {everything, ""},
                                                                  {waxOnly, "itemScope"},
                                                                  {usedUp, "totalExhausted"},
                                                                  {notYet, "pending"}}));
    EXPECT_EQ((*list)[0].Card.UsedTotal, 2);
    EXPECT_EQ((*list)[0].Card.UsedToday, 1);

    // A member without cards, no member and no item all give an empty list and not an error.
    const uint64_t stranger = testing::InsertMember(db(), "13800000002");
    EXPECT_TRUE(svc_->ListForItem(stranger, wash_).value().empty());
    EXPECT_TRUE(svc_->ListForItem(0, wash_).value().empty());
    EXPECT_TRUE(svc_->ListForItem(member_, 0).value().empty());

    TimesCardListRequest pending;
    pending.Status = model::TimesCardStatus(model::TimesCardStatus::kPending);
    EXPECT_EQ(testing::CardIDs(svc_->List(pending).value().List), (std::vector<uint64_t>{notYet})) << "today by the clock";
}

TEST_P(TimesCardServiceTest, TheTillPlanTakesTheFirstUsableItemOrSaysWhyNot) {
    using R = testing::TimesCardRow;
    const uint64_t off = testing::InsertItem(db(), "停用项目", 1000, 1000, false);
    // The first two must be skipped: one item is disabled and 999 does not exist. Waxing then wins
    // over washing because the card names it first.
    const uint64_t offFirst = AddCard(R().For({off, 999, wax_, wash_}));
    const uint64_t allItems = AddCard(R());
    const uint64_t allSpentToday = AddCard(R().PerDay(2));
    // Both of today's uses are gone, while the card itself is still active.
    Use(allSpentToday, 2);
    const uint64_t nothingUsable = AddCard(R().For({off}));
    // Washing would be usable but for the daily limit, so the plan must blame the limit and not
    // the items.
    const uint64_t nothingAndSpent = AddCard(R().For({off, wash_}).PerDay(1));
    Use(nothingAndSpent, 1);

    using Plan = TimesCardCheckoutPlan;
    using Why = model::TimesCardCheckoutReason;
    // The hint constants are string views and the plan holds strings, so they are converted once
    // here.
    const std::string allHint(kTimesCardPlanAllItemsHint), noneHint(kTimesCardPlanNoItemHint),
        dailyHint(kTimesCardPlanDailyLimitHint);
    struct Case {
        const char* what;
        uint64_t card;
        Plan want;
    };
    // Plans are compared whole: a fixed item comes with its card and no hint, and a manual plan
    // leaves both ids at 0. The member is set either way.
    for (const Case& c : {
             Case{"a disabled and a missing item are passed over", offFirst, Plan{member_, wax_, offFirst, {}, ""}},
             Case{"every item", allItems, Plan{member_, 0, 0, Why("all_items"), allHint}},
             Case{"every item, today's uses spent", allSpentToday,
                  Plan{member_, 0, 0, Why("daily_limit"), dailyHint}},
             Case{"no usable item", nothingUsable, Plan{member_, 0, 0, Why("no_usable_item"), noneHint}},
             Case{"no usable item, today's uses spent", nothingAndSpent,
                  Plan{member_, 0, 0, Why("daily_limit"), dailyHint}},
         }) {
        auto plan = svc_->BuildCheckoutPlan(c.card);
        ASSERT_TRUE(plan) << c.what << ": " << plan.error().Text();
        EXPECT_EQ(*plan, c.want) << c.what;
    }

    // From here on the cards get no plan at all, only an error.
    const uint64_t pending = AddCard(R().From(Day(1)));
    const uint64_t expired = AddCard(R().From(Day(-3)).Through(Day(-1)));
    const uint64_t exhausted = AddCard(R().Uses(1));
    // Used up yesterday, so today's count is 0 and the total alone must refuse the card.
    Use(exhausted, 1, Day(-1));
    const uint64_t voided = AddCard(R());
    testing::VoidTimesCard(db(), voided);
    const uint64_t gone = testing::InsertMember(db(), "13800000002");
    // The card is inserted while its member exists and outlives the deletion, so the lookup fails
    // on the member and not on the card.
    const uint64_t orphan = AddCard(R().Of(gone));
    testing::DeleteMember(db(), gone);
    struct Refusal {
        const char* what;
        uint64_t card;
        const Error& want;
    };
    for (const Refusal& r : {
             Refusal{"no card", 0, ErrTimesCardNotFound},
             Refusal{"missing card", 999, ErrTimesCardNotFound},
             Refusal{"voided card", voided, ErrTimesCardNotFound},
             Refusal{"member deleted", orphan, repository::ErrMemberNotFound},
             Refusal{"not started", pending, ErrTimesCardNotActive},
             Refusal{"expired", expired, ErrTimesCardNotActive},
             Refusal{"used up", exhausted, ErrTimesCardNotActive},
         }) {
        auto plan = svc_->BuildCheckoutPlan(r.card);
        ASSERT_FALSE(plan) << r.what;
        EXPECT_TRUE(plan.error().Is(r.want)) << r.what << ": " << plan.error().Text();
    }
}

// Parameterised tests run only once they are instantiated; this registers all of the above for
// each engine.
TL_INSTANTIATE_FOR_ENGINES(TimesCardServiceTest);

}  // namespace
}  // namespace tellam::service
