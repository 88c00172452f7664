/*
 * Tests the till and bill detail windows against a faked window pool: their routes, their window
 * requests, the order of the checks and the events sent to the till. The route tests call plain
 * functions; the fixture's tests take a database engine as parameter and read what was recorded,
 * windows_->requests for the pool, s_.Emitted for the events and asked_ for the plans. Some loops
 * clear the requests for each case while the events add up, so event checks look at the newest one
 * or at the total. The row menu test runs a shell application with a log sink in memory.
 */
#include "controller/bill/bill_windows.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "controller/bill/bill_controller.h"
#include "model/dates.h"
#include "platform/shell/testdata/test_support.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timescard/times_card_repository.h"
#include "repository/timescard/times_card_template_repository.h"
#include "testing/bill_rows.h"
#include "testing/controller_stack.h"
#include "testing/gift_rows.h"
#include "testing/log_records.h"
#include "testing/member_rows.h"
#include "testing/temp_config.h"
#include "testing/timed_services_fake.h"
#include "testing/times_card_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using service::TimesCardCheckoutPlan;
using Why = model::TimesCardCheckoutReason;

const std::string kAllItemsHint(service::kTimesCardPlanAllItemsHint);

// Member 0 must leave the query out altogether and not produce "memberId=0".
TEST(PosRouteTest, TheTillRouteCarriesTheMemberOrNothing) {
    EXPECT_EQ(posRoute(0), "/pos");
    EXPECT_EQ(posRoute(7), "/pos?memberId=7");
}

// The routes are written out whole, so they pin the key order, the encoding and the keys that are
// left out.
TEST(PosRouteTest, ACountCardRouteIsAFormQueryInKeyOrder) {
    struct Case {
        const char* name;
        // Filled in the order member, item, card, reason, hint: {7, 3, 12, {}, ""} is member 7,
        // item 3, card 12, with no reason and no hint.
        TimesCardCheckoutPlan plan;
        std::string route;
    };
    // In the second case the space becomes "+", and "&" and "=" become %26 and %3D, so a hint
    // cannot break into further query keys; each Chinese character becomes its three UTF-8 bytes.
    // The reason "all_items" appears nowhere in the route.
    for (const Case& c : {
             Case{"a fixed item, no hint", {7, 3, 12, {}, ""}, "/pos?cardId=12&itemId=3&memberId=7&requestId=9-1"},
             Case{"a card for every item", {7, 0, 12, Why("all_items"), "选 项目&a=b"},
                  "/pos?cardId=12&hint=%E9%80%89+%E9%A1%B9%E7%9B%AE%26a%3Db&memberId=7&requestId=9-1"},
             Case{"no card", {7, 0, 0, {}, ""}, "/pos?memberId=7&requestId=9-1"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(posTimesCardCheckoutRoute(c.plan, "9-1"), c.route);
    }
}

TEST(PosRouteTest, RequestIdsOfOneInstantDifferInTheirSequence) {
    // The clock stands at 1767225600 seconds, which is 1767225600000000000 nanoseconds, the prefix
    // expected below; only the sequence can tell the two ids apart.
    base::FakeClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)));
    const std::string first = newPosTimesCardRequestID(clock);
    const std::string second = newPosTimesCardRequestID(clock);
    const std::string prefix = "1767225600000000000-";
    ASSERT_TRUE(first.starts_with(prefix)) << first;
    ASSERT_TRUE(second.starts_with(prefix)) << second;
    // The counter belongs to the whole test program and other tests may have moved it, so the test
    // fixes the step of one and not the first value.
    EXPECT_EQ(std::stoull(second.substr(prefix.size())), std::stoull(first.substr(prefix.size())) + 1);
}

// The till and bill windows over a fresh database, logged in as account 1,
// with the pool faked and the count-card plans given by the test.
class BillWindowsTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        // Without a database nothing further is built, and w_ stays null.
        if (!s_.Open(GetParam())) return;
        auto db = s_.tdb.db;
        // Three in the afternoon of 10 March 2026, local time. The clock then stands still, so the
        // request ids of one test differ by their sequence alone.
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        auto items = repository::NewConsumeItemRepository(db, clock_);
        auto gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db, clock_), items,
                                                  config_.cfg, clock_);
        auto bills = service::NewBillService(repository::NewBillRepository(db, clock_),
                                             repository::NewMemberRepository(db, clock_), items,
                                             std::make_shared<testing::FakeTimedServiceSource>(db),
                                             repository::NewEmployeeRepository(db, base::SystemClock()), gifts, config_.cfg, clock_);
        BillWindowSources sources;
        sources.windows = windows_;
        // Records the card asked for and answers with what plan_ holds at the time of the call, so
        // a test can change the plan or set an error after SetUp. The card id does not choose the
        // plan.
        sources.plans = [this](uint64_t cardID) -> Result<TimesCardCheckoutPlan> {
            asked_.push_back(cardID);
            if (!plan_) return Fail(plan_.error());
            return *plan_;
        };
        sources.clock = &clock_;
        w_ = std::make_shared<BillWindows>(bills, s_.guard, s_.events, sources);
        s_.LogIn(1);
    }

    testing::ControllerStack s_;
    testing::TempConfig config_;
    base::FakeClock clock_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    // The answer for every card until a test replaces it: member 7, item 3, card 12, no hint.
    Result<TimesCardCheckoutPlan> plan_ = TimesCardCheckoutPlan{7, 3, 12, {}, ""};
    // The card ids in the order they were asked for; empty means that no plan was requested.
    std::vector<uint64_t> asked_;
    // Declared after the clock it points at and the plan its source reads, so it is destroyed
    // before them.
    std::shared_ptr<BillWindows> w_;
};

// Each case opens the till once and compares the resulting request. The switch event is expected
// for member 0 too, because openPos sets it whenever there is no card; the last column is whether
// the window is to be presented.
TEST_P(BillWindowsTest, TheTillOpensForAMemberAndAnOpenOneSwitchesToIt) {
    struct Case {
        const char* name;
        std::function<Status(const BillWindows&)> open;
        std::string route;
        std::string switchEvent;
        uint64_t switchID;
        bool present;
    };
    const std::vector<Case> cases = {
        {"empty", [](const BillWindows& w) { return w.OpenPosWindow(); }, "/pos", "pos-member-select", 0, false},
        {"for member 7", [](const BillWindows& w) { return w.OpenPosWithMember(7); }, "/pos?memberId=7",
         "pos-member-select", 7, false},
        {"member 0 is none", [](const BillWindows& w) { return w.OpenPosWithMember(0); }, "/pos",
         "pos-member-select", 0, false},
        {"keeping the cart", [](const BillWindows& w) { return w.OpenPosWithMemberKeepOrder(7); },
         "/pos?memberId=7", "pos-member-select-keep", 7, false},
        {"keeping the cart, no member", [](const BillWindows& w) { return w.OpenPosWithMemberKeepOrder(0); }, "/pos",
         "pos-member-select-keep", 0, false},
        {"for the WeChat link",
         [](const BillWindows& w) {
             PosOpening o;
             o.present = Present::Yes;
             o.MemberID = 5;
             return w.OpenPos(o);
         },
         "/pos?memberId=5", "pos-member-select", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that requests[0] belongs to this case.
        windows_->requests.clear();
        ASSERT_TRUE(c.open(*w_));
        ASSERT_EQ(windows_->requests.size(), 1u);
        // Compared as one tuple, so a changed title or size in PosWindow fails here in every case.
        EXPECT_EQ(testing::Fields(windows_->requests[0]),
                  std::tuple(std::string("pos"), c.route, std::string("收银台"), 1080, 700, 1080, 700,
                             std::string("pos"), c.switchEvent, c.switchID, std::string(), c.present));
    }
    // A member switch travels inside the window request; the checkout event is sent for count
    // cards only.
    EXPECT_TRUE(s_.Emitted(std::string(kPosTimesCardCheckout)).empty());
}

// Takes the same four openings through three states: nobody logged in, the application not ready,
// and a pool that makes no window. The first two are errors, the third is a success.
TEST_P(BillWindowsTest, EveryOpeningNeedsALoginAndTheApplication) {
    const std::vector<std::function<Status()>> opens = {
        [this] { return w_->OpenPosWindow(); },
        [this] { return w_->OpenPosWithMember(7); },
        [this] { return w_->OpenPosWithMemberKeepOrder(7); },
        [this] { return w_->OpenPosWithTimesCard(12); },
    };
    ASSERT_TRUE(s_.session->Clear());
    for (const auto& open : opens) EXPECT_EQ(open().error().Text(), "未登录");
    // This test inserts no bill, so the login error also shows that the login is checked before
    // the bill is looked up.
    EXPECT_EQ(w_->OpenDetailWindow(1).error().Text(), "未登录");
    EXPECT_TRUE(asked_.empty()) << "no plan is made for nobody";

    s_.LogIn(1);
    windows_->ready = false;
    // The count-card opening gets its plan first and fails only afterwards, in openPos; the others
    // fail there directly. None of them reaches the pool.
    for (const auto& open : opens) EXPECT_TRUE(open().error().Is(ErrAppNotReady));
    EXPECT_TRUE(windows_->requests.empty());

    // A pool that makes no window is no failure of the caller.
    windows_->ready = true;
    windows_->opens = false;
    // The count-card opening is among these: with no window to address, openPos skips the event
    // and still returns Ok.
    for (const auto& open : opens) EXPECT_TRUE(open());
    EXPECT_TRUE(s_.Emitted(std::string(kPosTimesCardCheckout)).empty()) << "nobody to tell";
}

// Follows the request id along both ways to the till: the route and the event must carry the same
// one, since a new till gets both and tells by the id that they are one request.
TEST_P(BillWindowsTest, ACountCardOpensThePreparedTillAndTellsItTheRequest) {
    struct Case {
        const char* name;
        TimesCardCheckoutPlan plan;
        std::string routeStart;
    };
    // The expected starts stop before the part that varies or is long: the first before the
    // request id, the second after the three bytes of the hint's first character.
    for (const Case& c : {Case{"a fixed item", {7, 3, 12, {}, ""}, "/pos?cardId=12&itemId=3&memberId=7&requestId="},
                          Case{"every item", {7, 0, 13, Why("all_items"), kAllItemsHint},
                               "/pos?cardId=13&hint=%E8%AF%A5"}}) {
        SCOPED_TRACE(c.name);
        windows_->requests.clear();
        plan_ = c.plan;
        ASSERT_TRUE(w_->OpenPosWithTimesCard(c.plan.CardID));
        ASSERT_EQ(windows_->requests.size(), 1u);
        const WindowRequest& r = windows_->requests[0];
        EXPECT_TRUE(r.Route.starts_with(c.routeStart)) << r.Route;
        EXPECT_EQ(r.Kind, "pos");
        EXPECT_FALSE(r.Present);
        EXPECT_EQ(r.SwitchEvent, "") << "the route is the request; no member switch";
        // The item must be in the route exactly when the plan fixes one: present for item 3,
        // absent for 0.
        EXPECT_EQ(r.Route.find("itemId") != std::string::npos, c.plan.ItemID != 0) << r.Route;

        auto told = s_.Emitted(std::string(kPosTimesCardCheckout));
        ASSERT_FALSE(told.empty());
        // The events of earlier cases are still in the list, so this case's event is the last.
        const testing::RecordedEvent& e = told.back();
        EXPECT_EQ(e.sender, "window-pos") << "meant for the till alone";
        // The number after the dash depends on what ran before, so the id is taken from the event
        // and then looked for in the route.
        const std::string id = e.data["requestId"];
        // "requestId" sorts last among the keys, so the route must end with it.
        EXPECT_TRUE(r.Route.ends_with("&requestId=" + id)) << r.Route;
        // The event keeps what the route leaves out: an itemId of 0 and an empty hint are sent as
        // they are. The comparison is exact, so a field added to the event, such as the plan's
        // reason, would fail here.
        EXPECT_EQ(e.data, (nlohmann::json{{"requestId", id},
                                          {"memberId", c.plan.MemberID},
                                          {"itemId", c.plan.ItemID},
                                          {"cardId", c.plan.CardID},
                                          {"hint", c.plan.Hint}}));
    }
    const auto told = s_.Emitted(std::string(kPosTimesCardCheckout));
    ASSERT_EQ(told.size(), 2u);
    // Both ids were made at the same instant of the fake clock and must differ all the same.
    EXPECT_NE(told[0].data["requestId"], told[1].data["requestId"]);
}

// An error of the plan source must come back as it is and end the opening before a window or an
// event.
TEST_P(BillWindowsTest, ACardWithoutAPlanOpensNothing) {
    plan_ = Fail(service::ErrTimesCardNotFound);
    Status st = w_->OpenPosWithTimesCard(99);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(service::ErrTimesCardNotFound));
    // The card id reaches the source unchanged, and just once.
    EXPECT_EQ(asked_, std::vector<uint64_t>{99});
    EXPECT_TRUE(windows_->requests.empty());
    EXPECT_TRUE(s_.Emitted(std::string(kPosTimesCardCheckout)).empty());
}

// Puts the count-card service itself in place of the fixture's plan source, to show that the plans
// it makes lead to the expected routes and events.
TEST_P(BillWindowsTest, TheCountCardServicePlansTheTill) {
    auto db = s_.tdb.db;
    service::TimesCardService::Deps d;
    d.cards = repository::NewTimesCardRepository(db, clock_);
    d.templates = repository::NewTimesCardTemplateRepository(db, clock_);
    d.bills = repository::NewBillRepository(db, clock_);
    d.items = repository::NewConsumeItemRepository(db, clock_);
    d.members = repository::NewMemberRepository(db, clock_);
    d.employees = repository::NewEmployeeRepository(db, base::SystemClock());
    auto cards = service::NewTimesCardService(std::move(d), clock_);
    BillWindowSources sources;
    sources.windows = windows_;
    // The lambda shares ownership of the service, which therefore lives as long as the sources
    // that hold it.
    sources.plans = [cards](uint64_t id) { return cards->BuildCheckoutPlan(id); };
    sources.clock = &clock_;
    // The bill service may be null here because opening the till does not use it; only the detail
    // window looks a bill up.
    BillWindows w(nullptr, s_.guard, s_.events, sources);

    const uint64_t member = testing::InsertMember(*db, "13800001111");
    const uint64_t wash = testing::InsertItem(*db, "洗车", 4000, 3800);
    using R = testing::TimesCardRow;
    // The first card is limited to the wash item; the second names no item and so is good for
    // every item.
    const uint64_t washCard = testing::InsertTimesCard(*db, R().Of(member).For({wash}));
    const uint64_t anyCard = testing::InsertTimesCard(*db, R().Of(member));

    ASSERT_TRUE(w.OpenPosWithTimesCard(washCard));
    ASSERT_TRUE(w.OpenPosWithTimesCard(anyCard));
    ASSERT_EQ(windows_->requests.size(), 2u);
    // The card for a single item fixes all three ids. They are formatted in as the inserts
    // returned them, since the test does not rely on certain numbers.
    EXPECT_TRUE(windows_->requests[0].Route.starts_with(fmt::format("/pos?cardId={}&itemId={}&memberId={}&requestId=",
                                                                    washCard, wash, member)))
        << windows_->requests[0].Route;
    // A card for every item fixes neither the item nor the card: the till
    // has the operator choose.
    EXPECT_TRUE(windows_->requests[1].Route.starts_with(
        fmt::format("/pos?hint={}&memberId={}&requestId=", base::PercentEncode(kAllItemsHint, true), member)))
        << windows_->requests[1].Route;
    const auto told = s_.Emitted(std::string(kPosTimesCardCheckout));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].data["itemId"], wash);
    EXPECT_EQ(told[1].data["itemId"], 0);
    EXPECT_EQ(told[1].data["cardId"], 0);
    EXPECT_EQ(told[1].data["hint"], kAllItemsHint);

    // An id 100 above the last inserted card finds nothing, and the request count stays at the two
    // openings before it.
    EXPECT_TRUE(w.OpenPosWithTimesCard(anyCard + 100).error().Is(service::ErrTimesCardNotFound));
    EXPECT_EQ(windows_->requests.size(), 2u);
}

// Checks the request for a stored bill, then the failures that come after the login: id 0, an id
// without a bill, and an application that is not ready. None of these failures may reach the pool.
TEST_P(BillWindowsTest, EachBillHasItsOwnDetailWindow) {
    testing::SeedBill seed;
    seed.TotalAmount = seed.PaidAmount = seed.CashPay = 4000;
    seed.CreatedAt = clock_.Now();
    const uint64_t id = testing::InsertBill(*s_.tdb.db, seed).ID;
    // Id 0 is refused before the lookup, so going on with it would test the wrong path.
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(w_->OpenDetailWindow(id));
    ASSERT_TRUE(w_->ShowDetailWindow(id, Present::Yes));
    const std::string n = std::to_string(id);
    ASSERT_EQ(windows_->requests.size(), 2u);
    EXPECT_EQ(testing::Fields(windows_->requests[0]),
              std::tuple("bill-detail-" + n, "/bill-detail/" + n, "账单详情 · #" + n, 800, 700, 680, 640,
                         std::string("bill-detail"), std::string(), uint64_t{0}, std::string(), false));
    EXPECT_TRUE(windows_->requests[1].Present);

    EXPECT_EQ(w_->OpenDetailWindow(0).error().Text(), "账单ID不能为空");
    // Far enough above the only inserted bill to find none; the id passes the zero check, so this
    // error comes from the lookup.
    Status missing = w_->OpenDetailWindow(id + 1000);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "账单不存在");
    // The bill exists this time, so the failure can only come from the application check, the last
    // one before the window.
    windows_->ready = false;
    EXPECT_TRUE(w_->OpenDetailWindow(id).error().Is(ErrAppNotReady));
    EXPECT_EQ(windows_->requests.size(), 2u);
}

TL_INSTANTIATE_FOR_ENGINES(BillWindowsTest);

// The row menu of the bill lists: a row's id opens that bill's detail; data
// that is no id, and a failed opening, are logged.
TEST(BillRowMenuTest, AnIdOpensTheDetailAnythingElseIsLogged) {
    namespace shell = platform::shell;
    auto sink = std::make_shared<infra::logger::MemorySink>();
    // The menu handler may run on another thread than the test, so both sides take the lock before
    // they touch the list.
    std::mutex mu;
    std::vector<uint64_t> opened;
    // Stands in for the detail opener: it notes every id it is given and fails for 404, so that a
    // well-formed id can reach the branch that logs a failed opening.
    auto open = [&](uint64_t id) -> Status {
        std::lock_guard lock(mu);
        opened.push_back(id);
        if (id == 404) return Fail(service::ErrBillNotFound);
        return Ok();
    };
    // The menu is registered in the callback, where the application is at hand; a failed ASSERT in
    // there leaves only the lambda. The test waits for the start before it looks the menu up.
    shell::testing::RunningApp run({}, {}, [&](shell::App& app) {
        ASSERT_TRUE(RegisterBillRowContextMenu(app, open, std::make_shared<infra::logger::Logger>(sink)));
    });
    ASSERT_TRUE(run.WaitStarted());
    auto menu = run.app().ContextMenu("bill-row-menu");
    ASSERT_TRUE(menu);
    auto item = menu->FindText("查看账单详情");
    ASSERT_TRUE(item);

    // None of these is a bill id: letters, zero, no text, digits with a letter behind them, a
    // negative number. The handler must stop before it calls open.
    for (const char* data : {"abc", "0", "", "7x", "-3"}) item->Activate({"bills", {{"contextMenuData", data}}});
    item->Activate({"bills", {{"contextMenuData", 42}}});  // no text
    {
        std::lock_guard lock(mu);
        EXPECT_TRUE(opened.empty());
    }
    auto errors = testing::Errors(*sink);
    // Five bad texts and one JSON number make six records.
    ASSERT_EQ(errors.size(), 6u);
    for (const auto& e : errors) EXPECT_EQ(e["msg"], "bill row context menu: invalid data");
    EXPECT_EQ(errors[0]["data"], "abc");
    // The record of the JSON number 42: only text is read from the row's data, so an empty string
    // is logged. The same 42 as text is accepted below.
    EXPECT_EQ(errors[5]["data"], "");

    item->Activate({"bills", {{"contextMenuData", "42"}}});
    item->Activate({"bills", {{"contextMenuData", "404"}}});
    {
        std::lock_guard lock(mu);
        // 404 is in the list as well: it was a valid id and was passed on, and only the opening
        // failed.
        EXPECT_EQ(opened, (std::vector<uint64_t>{42, 404}));
    }
    errors = testing::Errors(*sink);
    // Opening 42 logs nothing and 404 adds one record, so the six become seven and the new one is
    // at index 6.
    ASSERT_EQ(errors.size(), 7u);
    EXPECT_EQ(errors[6]["msg"], "bill row context menu: open detail failed");
    EXPECT_EQ(errors[6]["id"], 404);
    EXPECT_EQ(errors[6]["error"], "账单不存在");
}

}  // namespace
}  // namespace tellam::controller
