/*
 * Runs the timed-service service against a migrated database and checks which calls it accepts in
 * which state, what it stores and what it charges. SetUp puts the service on top of real
 * repositories and a template lookup that reads a map in the fixture, so a test can add templates
 * after setup. Tests open a service, move it on with Pause, Resume, End and Void at times counted
 * from t0_, then compare the answer or the stored row. Conditions that the tests do not reach
 * through those calls are written straight into the tables by SQL.
 */
#include "service/timed/timed_service_service.h"

#include <gtest/gtest.h>

#include <map>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "service/member/member_service.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/timed_rows.h"

namespace tellam::service {
namespace {

using model::TimedService;
using model::TimePoint;
using namespace std::chrono_literals;

class TimedServiceServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database nothing below may run: the repositories would be built on it
        // and the inserts would use it.
        if (!Ready()) return;
        clock_.Set(t0_);
        repo_ = repository::NewTimedServiceRepository(tdb_.db, clock_);
        // The template lookup captures the fixture and reads templates_ when it is called, not
        // now. The fixture must therefore outlive svc_, which holds because svc_ is its member.
        svc_ = NewTimedServiceService({repo_, repository::NewMemberRepository(tdb_.db, clock_),
                                       [this](uint64_t id) -> Result<std::optional<model::TimedServiceTemplate>> {
                                           auto it = templates_.find(id);
                                           // An unknown id is a successful answer with no value,
                                           // not an error. Open turns it into
                                           // ErrTimedServiceTemplateNotFound, as the case with
                                           // template 5 shows.
                                           if (it == templates_.end()) return std::nullopt;
                                           return it->second;
                                       },
                                       nullptr});
        member_ = testing::InsertMember(*tdb_.db, "13800000001");
        table_ = testing::InsertTimedTable(*tdb_.db, "1号桌");
    }

    // A valid request that tests copy and then spoil or extend. It names no table, so several
    // services can be open at once without one refusing the other. Its price: 60 minutes for 500,
    // then overtime in units of 30 minutes at 2000, with part units dropped.
    TimedServiceOpenRequest Input() const {
        TimedServiceOpenRequest in;
        in.MemberID = member_;
        in.ServiceName = "台球";
        in.InitialMinutes = 60;
        in.InitialFee = 500;
        in.UnitMinutes = 30;
        in.OvertimePrice = 2000;
        in.BillingRule = model::TimedBillingRule(model::TimedBillingRule::kFloor);
        return in;
    }
    // A default TimePoint stands for "at t0_", so this helper cannot open a service at the clock's
    // epoch. It returns a value, which rules out ASSERT here; a failed open is recorded and
    // answered as 0, so a caller that needs the id should check it.
    uint64_t Open(TimePoint at = {}) {
        auto s = svc_->Open(Input(), 1, at == TimePoint{} ? t0_ : at);
        EXPECT_TRUE(s) << s.error().Text();
        return s ? s->ID : 0;
    }
    // ASSERT needs a void function and leaves just this helper, so the calling test goes on after
    // a failed statement.
    void Exec(std::string_view sql, const platform::sql::Args& args) {
        auto r = tdb_.db->Exec(sql, args);
        ASSERT_TRUE(r) << r.error().Text();
    }

    base::FakeClock clock_;
    std::shared_ptr<repository::TimedServiceRepository> repo_;
    std::shared_ptr<TimedServiceService> svc_;
    std::map<uint64_t, model::TimedServiceTemplate> templates_;
    uint64_t member_ = 0, table_ = 0;
    // The start of the time line for these tests, 9 hours after local midnight. Later moments are
    // written as offsets from it, which keeps the expected seconds easy to follow.
    const TimePoint t0_ = model::LocalMidnight(2026, 3, 10) + 9h;
};

enum class Op { Pause, Resume, End, Void };

// Prepares a service in one state; its id (or one that names no service).
enum class Prep { Running, Paused, Ended, Settled, Voided, Missing, OddStatus, OpenIntervalWhilePaused };

TEST_P(TimedServiceServiceTest, StateChangesAnswerByTheStateTheyFind) {
    struct Case {
        const char* name;
        Op op;
        Prep prep;
        std::string_view wantStatus;  // on success; empty for Void
        // Null means the call must succeed; otherwise the error is compared by identity, not by
        // its text.
        const Error* wantError;
    };
    // Two rules run through the table. Repeating Pause, Resume or End on a service already in the
    // target state succeeds and answers that state, while a voided service answers as if it did
    // not exist. A status outside the known ones reads as a state change, not as a missing
    // service.
    const std::vector<Case> cases = {
        {"pause a running service", Op::Pause, Prep::Running, "paused", nullptr},
        {"pause twice", Op::Pause, Prep::Paused, "paused", nullptr},
        {"pause an ended service", Op::Pause, Prep::Ended, "", &ErrTimedStateNotAllowed},
        {"pause a missing service", Op::Pause, Prep::Missing, "", &ErrTimedServiceNotFound},
        {"pause a voided service", Op::Pause, Prep::Voided, "", &ErrTimedServiceNotFound},
        {"pause in another status", Op::Pause, Prep::OddStatus, "", &ErrTimedServiceStateChanged},
        {"resume a paused service", Op::Resume, Prep::Paused, "running", nullptr},
        {"resume a running service", Op::Resume, Prep::Running, "running", nullptr},
        {"resume an ended service", Op::Resume, Prep::Ended, "", &ErrTimedStateNotAllowed},
        {"resume a voided service", Op::Resume, Prep::Voided, "", &ErrTimedServiceNotFound},
        {"resume meeting an open interval", Op::Resume, Prep::OpenIntervalWhilePaused, "", &ErrTimedServiceStateChanged},
        {"end a running service", Op::End, Prep::Running, "ended", nullptr},
        {"end a paused service", Op::End, Prep::Paused, "ended", nullptr},
        {"end twice", Op::End, Prep::Ended, "ended", nullptr},
        {"end a missing service", Op::End, Prep::Missing, "", &ErrTimedServiceNotFound},
        {"end in another status", Op::End, Prep::OddStatus, "", &ErrTimedServiceStateChanged},
        {"void a running service", Op::Void, Prep::Running, "", nullptr},
        {"void a paused service", Op::Void, Prep::Paused, "", nullptr},
        {"void an ended, unsettled service", Op::Void, Prep::Ended, "", nullptr},
        {"void a settled service", Op::Void, Prep::Settled, "", &ErrTimedSettledNoVoid},
        {"void a voided service", Op::Void, Prep::Voided, "", &ErrTimedServiceNotFound},
        {"void a missing service", Op::Void, Prep::Missing, "", &ErrTimedServiceNotFound},
        {"void in another status", Op::Void, Prep::OddStatus, "", &ErrTimedServiceStateChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One hour after opening, and so later than the preparations at one minute: the call under
        // test does not go back in time.
        const TimePoint at = t0_ + 1h;
        // Stays in place for Prep::Missing and is far above the ids that the few services opened
        // here receive.
        uint64_t id = 999'999;
        if (c.prep != Prep::Missing) {
            id = Open(t0_);
            ASSERT_NE(id, 0u);
            // Each case has the table to itself: nothing here uses one.
            switch (c.prep) {
                case Prep::Paused:
                    ASSERT_TRUE(svc_->Pause(id, t0_ + 1min));
                    break;
                case Prep::Ended:
                    ASSERT_TRUE(svc_->End(id, t0_ + 1min));
                    break;
                case Prep::Settled:
                    ASSERT_TRUE(svc_->End(id, t0_ + 1min));
                    // The status column stays 'ended', so settle_status and the bill are what
                    // separate this case from Prep::Ended. Void must look at them: it accepts the
                    // one and refuses the other.
                    Exec("UPDATE `timed_services` SET `settle_status` = 'settled', `bill_id` = 3 WHERE `id` = ?",
                         {id});
                    break;
                case Prep::Voided:
                    ASSERT_TRUE(svc_->Void(id, "作废", 1, t0_ + 1min));
                    break;
                case Prep::OddStatus:
                    Exec("UPDATE `timed_services` SET `status` = 'unknown' WHERE `id` = ?", {id});
                    break;
                case Prep::OpenIntervalWhilePaused:
                    ASSERT_TRUE(svc_->Pause(id, t0_ + 1min));
                    // The service was paused once and has a single interval, which Pause closed.
                    // Clearing ended_at makes it open again while the status still says paused.
                    // Resume would add a second open interval, so it has to refuse.
                    Exec("UPDATE `timed_service_intervals` SET `ended_at` = NULL WHERE `timed_service_id` = ?",
                         {id});
                    break;
                default:
                    break;
            }
        }
        // Void is handled apart because success brings back no service to inspect; the stored row
        // is read instead.
        if (c.op == Op::Void) {
            auto st = svc_->Void(id, "  顾客离开 ", 2, at);
            if (c.wantError) {
                ASSERT_FALSE(st);
                EXPECT_TRUE(st.error().SameIdentity(*c.wantError)) << st.error().Text();
            } else {
                ASSERT_TRUE(st) << st.error().Text();
                const TimedService voided = testing::StoredTimedService(*tdb_.db, id);
                EXPECT_NE(voided.DeletedAt, 0u);
                EXPECT_EQ(voided.VoidRemark, "顾客离开") << "stored trimmed";
                // Voiding also ends the service, whether it was running, paused or already ended.
                EXPECT_EQ(voided.Status, "ended");
            }
            continue;
        }
        auto got = c.op == Op::Pause ? svc_->Pause(id, at) : c.op == Op::Resume ? svc_->Resume(id, at)
                                                                                 : svc_->End(id, at);
        if (c.wantError) {
            // The message is built only if the assertion fails, and that is when got holds a
            // service whose status can be read.
            ASSERT_FALSE(got) << "status " << got->Status.str();
            EXPECT_TRUE(got.error().SameIdentity(*c.wantError)) << got.error().Text();
        } else {
            ASSERT_TRUE(got) << got.error().Text();
            EXPECT_EQ(got->ID, id);
            EXPECT_EQ(got->Status, c.wantStatus);
            EXPECT_EQ(got->MemberPhone, "13800000001") << "read again with its member";
        }
    }
}

// Spaces and a tab trim to nothing and count as no reason. The refusal must come before the write,
// so DeletedAt is still 0, the mark of a live row.
TEST_P(TimedServiceServiceTest, VoidNeedsAReason) {
    const uint64_t id = Open();
    auto st = svc_->Void(id, " \t ", 1, t0_);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().SameIdentity(ErrTimedVoidRemarkRequired));
    EXPECT_EQ(testing::StoredTimedService(*tdb_.db, id).DeletedAt, 0u);
}

TEST_P(TimedServiceServiceTest, OpenChecksMemberParametersTemplateAndTable) {
    // The four numbers differ from those of Input(), so a parameter taken from the template by
    // mistake would show in the stored row.
    model::TimedServiceTemplate tpl;
    tpl.ID = 4;
    tpl.Name = "包厢";
    tpl.InitialMinutes = 120;
    tpl.InitialFee = 9900;
    tpl.UnitMinutes = 60;
    tpl.OvertimePrice = 5000;
    templates_[4] = tpl;

    struct Case {
        const char* name;
        std::function<void(TimedServiceOpenRequest&)> edit;
        const Error* wantError;
        std::string wantName;  // "#" for the default name of the new id
    };
    // The first case has two faults at once, an unknown member and a unit of 0; expecting the
    // member error fixes the order of the checks. The later ones settle the name: the typed name
    // after trimming, else the template's, else a default made from the id.
    const std::vector<Case> cases = {
        {"no such member, even with bad parameters",
         [](auto& in) {
             in.MemberID = 999;
             in.UnitMinutes = 0;
         },
         &ErrMemberNotFound, ""},
        {"a unit of 0 minutes", [](auto& in) { in.UnitMinutes = 0; }, &model::ErrTimedBillingParamsInvalid, ""},
        {"a rule outside the two", [](auto& in) { in.BillingRule = model::TimedBillingRule("Ceil"); },
         &model::ErrTimedBillingParamsInvalid, ""},
        {"a template lends its name", [](auto& in) {
             in.TemplateID = 4;
             in.ServiceName = "  ";
         },
         nullptr, "包厢"},
        {"a typed name wins over the template's", [](auto& in) { in.TemplateID = 4; }, nullptr, "台球"},
        {"a missing template", [](auto& in) { in.TemplateID = 5; }, &ErrTimedServiceTemplateNotFound, ""},
        {"a name of spaces without template", [](auto& in) { in.ServiceName = "   "; }, nullptr, "#"},
        {"the name is trimmed", [](auto& in) { in.ServiceName = " 台球 "; }, nullptr, "台球"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request for each case, so one edit does not leak into the next.
        TimedServiceOpenRequest in = Input();
        c.edit(in);
        auto s = svc_->Open(in, 1, t0_);
        if (c.wantError) {
            ASSERT_FALSE(s);
            EXPECT_TRUE(s.error().SameIdentity(*c.wantError)) << s.error().Text();
            continue;
        }
        ASSERT_TRUE(s) << s.error().Text();
        // The default name contains an id that is known only after the insert, so the table holds
        // "#" and the name is worked out here.
        EXPECT_EQ(s->ServiceName, c.wantName == "#" ? model::TimedServiceName(s->ID) : c.wantName);
        EXPECT_EQ(s->Status, "running");
        const TimedService stored = testing::StoredTimedService(*tdb_.db, s->ID);
        EXPECT_EQ(stored.ServiceName, s->ServiceName);
        EXPECT_EQ(stored.TemplateID, in.TemplateID);
        // The form's parameters are stored, never the template's.
        EXPECT_EQ(stored.BillingParams(), (model::TimedBillingParams{60, 500, 30, 2000, in.BillingRule}));
    }
}

TEST_P(TimedServiceServiceTest, OpenMapsTheTableRefusals) {
    TimedServiceOpenRequest in = Input();
    in.TableID = table_;
    auto first = svc_->Open(in, 1, t0_);
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->TableName, "1号桌");
    // One second later the first service is still running on the table, so the same request is
    // refused.
    auto busy = svc_->Open(in, 1, t0_ + 1s);
    ASSERT_FALSE(busy);
    EXPECT_TRUE(busy.error().SameIdentity(ErrTimedTableBusy)) << busy.error().Text();

    // A second table, because the first is occupied and would answer busy. This one is free but
    // soft-deleted, and such a table counts as not found.
    const uint64_t gone = testing::InsertTimedTable(*tdb_.db, "2号桌");
    ASSERT_TRUE(model::SoftDeleteByID<model::TimedServiceTable>(*tdb_.db, gone, t0_));
    in.TableID = gone;
    auto missing = svc_->Open(in, 1, t0_);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().SameIdentity(ErrTimedServiceTableNotFound)) << missing.error().Text();
}

TEST_P(TimedServiceServiceTest, QuoteCountsOnWhileRunningAndAnswersTheFrozenAmountOnceEnded) {
    const uint64_t id = Open(t0_);
    // Quote works on the record it is handed. That lets this test change copies in memory below
    // without touching the database.
    const TimedService running = testing::StoredTimedService(*tdb_.db, id);
    auto q = svc_->Quote(running, t0_ + 1min);
    ASSERT_TRUE(q) << q.error().Text();
    EXPECT_EQ(q->ServiceID, id);
    EXPECT_EQ(q->ServerTime, t0_ + 1min);
    EXPECT_EQ(q->EffectiveSeconds, 60);
    // One minute lies inside the 60 initial minutes, so the initial fee of 500 is the whole price.
    EXPECT_EQ(q->Billing.TotalAmount, 500);
    EXPECT_FALSE(q->Final);

    // 95 minutes are 5700 seconds. Past the first 60 minutes 35 remain, and the floor rule makes
    // that one unit of 30. The total of 1500 is 500 plus 1000 for that unit, half of
    // OvertimePrice, which fits a price per hour.
    auto ended = svc_->End(id, t0_ + 95min);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->FinalSeconds, 5700);
    EXPECT_EQ(ended->FinalAmount, 1500);
    TimedService frozen = testing::StoredTimedService(*tdb_.db, id);
    frozen.FinalAmount = 1234;  // the frozen amount wins over a recomputation
    // Asked five hours after opening, yet the time stays at the 5700 seconds reached when the
    // service ended. The unit count still describes that time, while the total comes from
    // FinalAmount.
    auto f = svc_->Quote(frozen, t0_ + 5h);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Final);
    EXPECT_EQ(f->EffectiveSeconds, 5700);
    EXPECT_EQ(f->Billing.TotalSeconds, 5700);
    EXPECT_EQ(f->Billing.BillableUnits, 1);
    EXPECT_EQ(f->Billing.TotalAmount, 1234);

    // A year is 525,600 minutes; less the 60 initial ones, that leaves 525,540 units of one
    // minute. At this price the sum passes the allowed range, and Quote must answer an error
    // instead of a wrapped or capped amount.
    TimedService dear = running;
    dear.OvertimePrice = 10'000'000;
    dear.UnitMinutes = 1;
    auto out = svc_->Quote(dear, t0_ + 24h * 365);
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().SameIdentity(model::ErrTimedAmountOutOfRange));
}

TEST_P(TimedServiceServiceTest, ListsAndStartUpRepair) {
    const uint64_t a = Open(t0_);
    const uint64_t b = Open(t0_ + 1min);
    // From here on a is running and b has ended, the difference that the three lookups below
    // depend on.
    ASSERT_TRUE(svc_->End(b, t0_ + 2min));

    TimedServiceListQuery q;
    q.Status = model::TimedServiceStatus(model::TimedServiceStatus::kRunning);
    auto page = svc_->List(q, t0_ + 2min);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Total, 1);
    EXPECT_EQ(page->List[0].ID, a);
    // The settlement list shows both services, but given both ids FindSettleableByIDs returns just
    // one: a is still running, b has ended.
    auto settle = svc_->ListForSettlement(member_, t0_ + 2min);
    ASSERT_TRUE(settle);
    ASSERT_EQ(settle->List.size(), 2u);
    EXPECT_EQ(settle->List[0].ID, a);
    EXPECT_EQ(svc_->FindSettleableByIDs(member_, {a, b})->size(), 1u);

    // A running service whose interval is gone, broken directly in the
    // database: the next repair opens it again at ActiveStartedAt.
    Exec("DELETE FROM `timed_service_intervals` WHERE `timed_service_id` = ?", {a});
    // The repair runs three hours after the start. The new interval must begin at t0_ and stay
    // open; beginning at the time of the repair would lose those three hours from the bill.
    ASSERT_TRUE(svc_->RecoverAll(t0_ + 3h));
    auto repaired = svc_->Get(a, t0_ + 3h);
    ASSERT_TRUE(repaired);
    ASSERT_EQ(repaired->Intervals.size(), 1u);
    EXPECT_EQ(repaired->Intervals[0].StartedAt, t0_);
    EXPECT_FALSE(repaired->Intervals[0].EndedAt);
    auto ended = svc_->End(a, t0_ + 3h);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->FinalSeconds, 3 * 3600) << "the live price and the frozen one agree";
}

// TEST_P bodies do not run by themselves; this supplies the parameters they run with.
TL_INSTANTIATE_FOR_ENGINES(TimedServiceServiceTest);

}  // namespace
}  // namespace tellam::service
