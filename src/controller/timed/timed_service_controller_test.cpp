/*
 * Drives the timed service controller on each test engine with a fake clock, so that seconds and
 * prices can be checked exactly. Each test starts from one member, one table and a logged-in
 * account; it moves the clock between calls and compares the answers with the amounts due at that
 * moment. Sent events and window requests are recorded by the fixture and counted, which also
 * shows when a refused call had no effect. Those counts grow through a test, so its steps depend
 * on their order.
 */
#include "controller/timed/timed_service_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "repository/member/member_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/log_records.h"
#include "testing/member_rows.h"
#include "testing/timed_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using model::TimePoint;
using service::TimedServiceListRequest;
using testing::Outcome;
using testing::Engine;

// Reduces the field errors to their JSON names, so that a whole list can be compared at once and
// an extra error fails the test too.
std::vector<std::string> Paths(const Status& st) {
    std::vector<std::string> out;
    for (const auto& e : testing::FieldErrors(st)) out.push_back(e.Field);
    return out;
}

// The till's timed services over a fresh database, logged in as account 1,
// with member 小王 and table "1号桌"; the clock stands at 2026-03-10 09:00
// and a little more than a whole millisecond.
class TimedServiceControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        // The extra 400 microseconds are there to be cut off: a service opened now must start at
        // exactly t0_.
        clock_.Set(t0_ + 400us);
        auto repo = repository::NewTimedServiceRepository(s_.tdb.db, clock_);
        auto services = service::NewTimedServiceService(
            {repo, repository::NewMemberRepository(s_.tdb.db, clock_),
             [](uint64_t) -> Result<std::optional<model::TimedServiceTemplate>> { return std::nullopt; }, s_.log});
        windows_ = std::make_shared<testing::FakeWindows>();
        c_ = NewTimedService({services, s_.guard, s_.validator, s_.events, windows_}, clock_);
        member_ = testing::InsertMember(*s_.tdb.db, "13800000001", 0, "小王");
        table_ = testing::InsertTimedTable(*s_.tdb.db, "1号桌");
        s_.LogIn(1);
    }

    // A valid request that the tests bend one field at a time. The first 60 minutes cost 3000, and
    // after that each started 30 minutes cost 1000, half of the hourly price of 2000.
    service::TimedServiceOpenRequest Request() const {
        service::TimedServiceOpenRequest r;
        r.MemberID = member_;
        r.ServiceName = "台球";
        r.InitialMinutes = 60;
        r.InitialFee = 3000;
        r.UnitMinutes = 30;
        r.OvertimePrice = 2000;
        r.BillingRule = model::TimedBillingRule("ceil");
        r.TableID = table_;
        return r;
    }

    // Gives 0 when opening failed; the failure itself is recorded here.
    uint64_t Open() {
        auto r = c_->Open(Request());
        EXPECT_TRUE(r) << r.error().Text();
        return r ? r->ID : 0;
    }

    size_t Events(std::string_view name) const { return s_.Emitted(name).size(); }

    testing::ControllerStack s_;
    base::FakeClock clock_;
    std::shared_ptr<testing::FakeWindows> windows_;
    std::shared_ptr<TimedServiceController> c_;
    uint64_t member_ = 0, table_ = 0;
    const TimePoint t0_ = model::LocalMidnight(2026, 3, 10) + 9h;
};

TEST_P(TimedServiceControllerTest, ALifeFromOpenToEndPricedAtEachCall) {
    auto opened = c_->Open(Request());
    ASSERT_TRUE(opened) << opened.error().Text();
    EXPECT_EQ(Events("timed-service-saved"), 1u);
    EXPECT_EQ(opened->Status, "running");
    EXPECT_EQ(opened->MemberName, "小王");
    EXPECT_EQ(opened->TableName, "1号桌");
    EXPECT_EQ(opened->CurrentAmount, 3000) << "the initial fee is due at once";
    EXPECT_EQ(opened->StartedAt, t0_) << "instants are stored in whole milliseconds";
    EXPECT_TRUE(opened->ActiveStartedAt);
    EXPECT_FALSE(opened->EndedAt);
    const uint64_t id = opened->ID;

    // One second past the 60 minutes included. Rounding up makes that second one full unit of 30
    // minutes, so the amount is 3000 + 1000 = 4000.
    clock_.Advance(3601s);
    auto paused = c_->Pause(id);
    ASSERT_TRUE(paused) << paused.error().Text();
    EXPECT_EQ(paused->EffectiveSeconds, 3601);
    EXPECT_EQ(paused->BillableUnits, 1);
    EXPECT_EQ(paused->CurrentAmount, 4000);
    ASSERT_TRUE(c_->Pause(id)) << "asking twice answers the paused service";
    EXPECT_EQ(Events("timed-service-changed"), 2u) << "sent also when nothing changed";

    // These ten minutes fall within the pause and appear in no count of seconds below.
    clock_.Advance(10min);
    ASSERT_TRUE(c_->Resume(id));
    // The half second checks the rounding: the new interval of 1.5 s counts as 1 second.
    clock_.Advance(1500ms);
    auto running = c_->Get(id);
    ASSERT_TRUE(running) << running.error().Text();
    ASSERT_EQ(running->Intervals.size(), 2u);
    EXPECT_FALSE(running->Intervals[1].EndedAt);
    EXPECT_EQ(running->Intervals[1].Seconds, 1) << "the open interval counts to serverTime";
    EXPECT_EQ(running->ServerTime, t0_ + 3601s + 10min + 1500ms);

    auto ended = c_->End(id);
    ASSERT_TRUE(ended) << ended.error().Text();
    EXPECT_EQ(ended->Status, "ended");
    // 3601 seconds before the pause and 1 after it. That is 2 seconds of overtime, still within
    // the first unit, so the price stays at 4000.
    EXPECT_EQ(ended->FinalSeconds, 3602);
    EXPECT_EQ(ended->EffectiveSeconds, 3602);
    EXPECT_EQ(ended->CurrentAmount, ended->FinalAmount);
    EXPECT_EQ(ended->FinalAmount, 4000);

    auto ending = c_->End(id);
    ASSERT_TRUE(ending) << "an ended service answers itself";
    // Ending is final: ending again is answered, but a resume is refused.
    EXPECT_TRUE(Outcome(c_->Resume(id)).error().Is(service::ErrTimedStateNotAllowed));
}

TEST_P(TimedServiceControllerTest, RequestsAreCheckedBeforeAnythingIsDone) {
    auto badList = [](auto edit) {
        TimedServiceListRequest r;
        edit(r);
        return r;
    };
    EXPECT_EQ(Paths(Outcome(c_->List(badList([](auto& r) { r.PageSize = 101; })))),
              std::vector<std::string>{"pageSize"});
    // A voided service cannot be listed, so its status is not accepted as a filter either.
    EXPECT_EQ(Paths(Outcome(c_->List(badList([](auto& r) { r.Status = model::TimedServiceStatus("voided"); })))),
              std::vector<std::string>{"status"});
    // The month and day need two digits each.
    EXPECT_EQ(Paths(Outcome(c_->List(badList([](auto& r) { r.StartDate = "2026-3-1"; })))),
              std::vector<std::string>{"startDate"});

    // Each case spoils one field of the valid request and expects an error for that field alone.
    struct OpenCase {
        const char* name;
        void (*edit)(service::TimedServiceOpenRequest&);
        std::vector<std::string> fields;
    };
    const OpenCase cases[] = {
        {"no member", [](auto& r) { r.MemberID = 0; }, {"memberId"}},
        {"unit 0", [](auto& r) { r.UnitMinutes = 0; }, {"unitMinutes"}},
        {"rule in capitals", [](auto& r) { r.BillingRule = model::TimedBillingRule("Floor"); }, {"billingRule"}},
        {"negative price", [](auto& r) { r.OvertimePrice = -1; }, {"overtimePrice"}},
        {"fee above the limit", [](auto& r) { r.InitialFee = 10000001; }, {"initialFee"}},
    };
    for (const auto& tc : cases) {
        auto r = Request();
        tc.edit(r);
        EXPECT_EQ(Paths(Outcome(c_->Open(r))), tc.fields) << tc.name;
    }
    EXPECT_EQ(Events("timed-service-saved"), 0u);

    // Id 0 is refused by the controller itself with an error of its own, whereas Void below
    // reports it as a field error from the validator.
    EXPECT_TRUE(Outcome(c_->Get(0)).error().Is(ErrTimedServiceIDRequired));
    EXPECT_TRUE(Outcome(c_->Pause(0)).error().Is(ErrTimedServiceIDRequired));
    EXPECT_TRUE(Outcome(c_->ListForSettlement(0)).error().Is(ErrMemberIDRequired));
    EXPECT_TRUE(c_->OpenDetailWindow(0).error().Is(ErrTimedServiceIDRequired));
    EXPECT_EQ(Paths(c_->Void({0, "x"})), std::vector<std::string>{"id"});

    const uint64_t id = Open();
    EXPECT_TRUE(c_->Void({id, "   "}).error().Is(service::ErrTimedVoidRemarkRequired))
        << "a blank reason passes the request rule and is refused by the rules";
    ASSERT_TRUE(c_->Void({id, " 开错了 "}));
    // Two voids were tried and one event was sent, so the refused one stayed silent.
    EXPECT_EQ(Events("timed-service-changed"), 1u);
    EXPECT_TRUE(Outcome(c_->Get(id)).error().Is(service::ErrTimedServiceNotFound));

    // Logging out in mid-test shows that the list and the start window both ask for a login, even
    // with an otherwise valid request.
    Ignore(s_.session->Clear(), "测试只需内存中的会话");
    EXPECT_EQ(Outcome(c_->List({})).error().Text(), "未登录");
    EXPECT_EQ(c_->OpenWindow().error().Text(), "未登录");
}

TEST_P(TimedServiceControllerTest, ListFiltersByLocalDaysAndTheTillListOmitsTheMember) {
    const uint64_t first = Open();
    // Moves to 09:00 of the next day, so that the two services start on different local days.
    clock_.Set(t0_ + 24h);
    auto next = Request();
    // The second service takes no table, so the first one's table plays no part in this test.
    next.TableID = 0;
    ASSERT_TRUE(c_->Open(next));

    TimedServiceListRequest q;
    q.StartDate = "2026-03-10";
    // Start and end on the same day cover that whole day: the service of 10 March is found and
    // that of 11 March is not.
    q.EndDate = "2026-03-10";
    auto day = c_->List(q);
    ASSERT_TRUE(day) << day.error().Text();
    ASSERT_EQ(day->Total, 1);
    EXPECT_EQ(day->List[0].ID, first);

    q = {};
    // The page is left at 0 and the controller turns it into 1. The total still counts both
    // services, although the page holds one.
    q.PageSize = 1;
    auto page = c_->List(q);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Total, 2);
    EXPECT_EQ(page->List.size(), 1u);

    auto till = c_->ListForSettlement(member_);
    ASSERT_TRUE(till);
    ASSERT_EQ(till->List.size(), 2u);
    // The name is left empty in the till's list, while the id still tells whose service it is.
    EXPECT_EQ(till->List[0].MemberName, "");
    EXPECT_EQ(till->List[0].MemberID, member_);
}

TEST_P(TimedServiceControllerTest, AServicePricedOutOfRangeStillShowsAndCanBeVoided) {
    auto r = Request();
    // With no minutes included and a unit of one minute, the price grows from the start.
    r.InitialMinutes = 0;
    r.UnitMinutes = 1;
    r.OvertimePrice = 10000000;
    r.TableID = 0;
    auto opened = c_->Open(r);
    ASSERT_TRUE(opened);
    // 10,000,000 fen an hour passes 1,000,000,000 fen after 100 hours.
    clock_.Advance(101h);

    auto list = c_->List({});
    ASSERT_TRUE(list) << list.error().Text();
    ASSERT_EQ(list->List.size(), 1u);
    const auto& row = list->List[0];
    EXPECT_EQ(row.EffectiveSeconds, 101 * 3600);
    // The amount and units fall back to 0 when the price cannot be worked out, while the seconds
    // are still right. One such row must not make the whole list fail.
    EXPECT_EQ(row.CurrentAmount, 0);
    EXPECT_EQ(row.BillableUnits, 0);
    EXPECT_EQ(row.Status, "running");
    EXPECT_FALSE(testing::Warnings(*s_.logSink).empty()) << "the failed price is logged";

    // Ending has to store a final amount and so fails here. Voiding needs none, which leaves the
    // operator a way to close the service.
    EXPECT_TRUE(Outcome(c_->End(opened->ID)).error().Is(model::ErrTimedAmountOutOfRange));
    EXPECT_TRUE(c_->Void({opened->ID, "超时太久"}));
}

TEST_P(TimedServiceControllerTest, WindowsOpenThroughThePool) {
    ASSERT_TRUE(c_->OpenWindow());
    ASSERT_TRUE(c_->OpenWindowWithMember(member_));
    const uint64_t id = Open();
    ASSERT_TRUE(c_->ShowDetailWindow(id, Present::Yes));
    ASSERT_EQ(windows_->requests.size(), 3u);

    WindowRequest start = PopupRequest("timed-service-open", "/timed-service-open", "开始计时服务",
                                       {640, 700, 640, 640}, "timed-service-open");
    // The switch event is set even when no member was chosen, since the start window may be open
    // already.
    start.SwitchEvent = "timed-service-open-member-select";
    EXPECT_EQ(testing::Fields(windows_->requests[0]), testing::Fields(start));
    // The second request differs from the first only in the member, given both in the route and as
    // the switch id.
    start.Route = "/timed-service-open?memberId=" + std::to_string(member_);
    start.SwitchID = member_;
    EXPECT_EQ(testing::Fields(windows_->requests[1]), testing::Fields(start));
    WindowRequest detail = PopupRequest("timed-service-detail-" + std::to_string(id),
                                        "/timed-service-detail/" + std::to_string(id),
                                        "计时服务详情 · #" + std::to_string(id), {680, 720, 680, 560},
                                        "timed-service-detail");
    detail.Present = true;
    EXPECT_EQ(testing::Fields(windows_->requests[2]), testing::Fields(detail));

    ASSERT_TRUE(c_->Void({id, "开错了"}));
    // The lookup refuses a voided service before the pool is asked for a window.
    EXPECT_TRUE(c_->OpenDetailWindow(id).error().Is(service::ErrTimedServiceNotFound));
    windows_->ready = false;
    EXPECT_TRUE(c_->OpenWindow().error().Is(ErrAppNotReady));
    // Still the three from above: neither the voided service nor the application that was not
    // ready led to a request.
    EXPECT_EQ(windows_->requests.size(), 3u);
}

TL_INSTANTIATE_FOR_ENGINES(TimedServiceControllerTest);

}  // namespace
}  // namespace tellam::controller
