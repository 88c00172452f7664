/*
 * Keeps timed services, their intervals and their accumulated seconds in step in the database.
 * Creation, pause, resume, end and void go through Change, which holds the lock and the
 * transaction. The last four begin with an UPDATE that names the expected status, and touch
 * intervals only if it changed a row. After intervals are closed the seconds are summed again from
 * the stored rows, so closing comes before summing, and summing before pricing. Reads take no
 * lock, and the start-up repair brings stored rows back to the same rules.
 */
#include "repository/timed/timed_service_repository.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <set>
#include <unordered_map>

#include "model/record_store.h"
#include "model/timed_billing.h"
#include "model/timed_service_table.h"
#include "repository/in_list.h"
#include "repository/list_query.h"
#include "repository/locks.h"

namespace tellam::repository {

using model::TimedService;
using model::TimedServiceInterval;
using model::TimePoint;
using platform::sql::Args;
using platform::sql::Tx;
using ServiceStatus = model::TimedServiceStatus;
using Settle = model::TimedSettleStatus;

namespace {

// The id breaks ties between intervals with the same start, so the repair picks the same earliest
// one on each run.
constexpr std::string_view kIntervalOrder = "ORDER BY `started_at` ASC, `id` ASC";

// Takes TimedSettleMu, runs `steps` in one transaction and gives back the
// rows they report changed. The lock is released only after the
// transaction has ended, committed or rolled back, so that no other change
// of this program reads a state that is about to be undone.
template <class Steps>
Result<int64_t> Change(platform::sql::DB& db, Steps&& steps) {
    std::lock_guard<std::mutex> hold(TimedSettleMu());
    // Set inside the transaction and returned only once WithTx has succeeded, so a failed step
    // gives its error and not a count.
    int64_t changed = 0;
    TL_CHECK(db.WithTx([&](Tx& tx) -> Status {
        changed = TL_TRY(steps(tx));
        return Ok();
    }));
    return changed;
}

// The void mark: the Unix seconds of the moment the void is written.
uint64_t VoidMark(const base::Clock& clock) {
    // Floor drops the part of a second: 12.9 s after the epoch gives 12.
    return static_cast<uint64_t>(
        std::chrono::floor<std::chrono::seconds>(clock.Now()).time_since_epoch().count());
}

// Touches open rows only, so ends already stored keep their value and a second call changes
// nothing. Finding no open interval is no error. The service row is left alone, so the caller must
// sum the seconds afterwards.
Status CloseOpenIntervals(Tx& tx, uint64_t serviceID, TimePoint at) {
    TL_TRY(tx.Exec("UPDATE `timed_service_intervals` SET `ended_at` = ? WHERE `timed_service_id` = ? AND "
                   "`ended_at` IS NULL",
                   {at, serviceID}));
    return Ok();
}

// EndedAt stays unset, which is what marks the interval as open. The start is apart from `now`
// because the repair can open an interval that began earlier than its row is written.
Status OpenInterval(Tx& tx, uint64_t serviceID, TimePoint startedAt, TimePoint now) {
    TimedServiceInterval in;
    in.CreatedAt = now;
    in.TimedServiceID = serviceID;
    in.StartedAt = startedAt;
    return model::Insert(tx, in, now);
}

// Writes the sum of the closed intervals' whole seconds, each interval
// truncated on its own, to the service's accumulated seconds.
Status recomputeTimedAccumulated(Tx& tx, uint64_t serviceID) {
    // This filter is also what lets the loop below read EndedAt without testing it.
    auto closed = TL_TRY(model::Select<TimedServiceInterval>(tx, "`timed_service_id` = ? AND `ended_at` IS NOT NULL",
                                                             {serviceID}));
    // Built anew from the rows instead of added to the old figure, so running it twice gives the
    // same result. Intervals of 10.7 s and 5.6 s give 10 + 5 = 15, not 16. No closed interval
    // gives 0.
    int64_t total = 0;
    for (const auto& in : closed) total += model::IntervalSeconds(in.StartedAt, *in.EndedAt);
    TL_TRY(tx.Exec("UPDATE `timed_services` SET `accumulated_seconds` = ? WHERE `id` = ?", {total, serviceID}));
    return Ok();
}

// One service of the start-up repair, inside its own transaction.
Status recoverOne(Tx& tx, const TimedService& s, TimePoint now) {
    auto intervals =
        TL_TRY(model::Select<TimedServiceInterval>(tx, "`timed_service_id` = ?", {s.ID}, kIntervalOrder));
    // These point into `intervals`, which must not be changed while they are in use. They keep its
    // order, so the front one is the earliest.
    std::vector<const TimedServiceInterval*> open;
    for (const auto& in : intervals) {
        if (!in.EndedAt) open.push_back(&in);
    }

    if (s.Status == ServiceStatus::kRunning) {
        std::optional<TimePoint> activeFrom;
        if (!open.empty()) {
            // The earliest open interval is the one the service has been
            // timed by; any later one is a leftover of a crash.
            for (size_t i = 1; i < open.size(); ++i) {
                // With open starts at 10:00 and 10:05 and `now` at 10:20, the first stays open and
                // the second ends at 10:20, its 900 seconds entering the sum below. They are
                // closed by id because CloseOpenIntervals would close the earliest as well.
                TL_TRY(tx.Exec("UPDATE `timed_service_intervals` SET `ended_at` = ? WHERE `id` = ?",
                               {now, open[i]->ID}));
            }
            activeFrom = open.front()->StartedAt;
        } else {
            // The stored start is used when there is one, so the time since then still counts once
            // the interval is closed. Only without it does timing begin again at `now`.
            const TimePoint from = s.ActiveStartedAt.value_or(now);
            TL_CHECK(OpenInterval(tx, s.ID, from, now));
            activeFrom = from;
        }
        // The live price counts from ActiveStartedAt and the end from the
        // intervals: the two must name the same start, or the amount frozen
        // at the end differs from what the screen showed.
        if (s.ActiveStartedAt != activeFrom) {
            TL_TRY(tx.Exec("UPDATE `timed_services` SET `active_started_at` = ? WHERE `id` = ?",
                           {*activeFrom, s.ID}));
        }
    } else if (s.Status == ServiceStatus::kPaused || s.Status == ServiceStatus::kEnded) {
        // Leftovers of an ended service close at its own end, so that no time after it is counted.
        // A paused service, or an ended one without a stored end, has only `now` to go by.
        const TimePoint closeAt = s.Status == ServiceStatus::kEnded && s.EndedAt ? *s.EndedAt : now;
        if (!open.empty()) TL_CHECK(CloseOpenIntervals(tx, s.ID, closeAt));
        if (s.Status == ServiceStatus::kPaused && s.ActiveStartedAt) {
            TL_TRY(tx.Exec("UPDATE `timed_services` SET `active_started_at` = NULL WHERE `id` = ?", {s.ID}));
        }
    }
    // Runs even when nothing had to be mended, and last, because it reads the closed rows that the
    // steps above may have added. The seconds and amount frozen by End are not touched.
    return recomputeTimedAccumulated(tx, s.ID);
}

// One error for all failed repairs: their texts one per line, the first
// failure kept as the cause.
Error JoinRepairErrors(const std::vector<Error>& errors) {
    // The list must not be empty, since front() needs an element. A single error goes back as it
    // is, without a second wrapper.
    if (errors.size() == 1) return errors.front();
    std::string text;
    for (const auto& e : errors) {
        if (!text.empty()) text += "\n";
        text += e.Text();
    }
    return Error::WithCause(std::move(text), errors.front());
}

// The UPDATEs written out by hand append this themselves, so that a voided service changes 0 rows.
// It binds no value and adds nothing to their argument lists.
std::string LiveServices() { return TimedService::Layout().LiveCondition(); }

}  // namespace

Result<TimedServicePage> TimedServiceRepository::List(const TimedServiceQuery& q) const {
    Conditions c;
    if (q.MemberID != 0) c.Add("`member_id` = ?", {q.MemberID});
    if (q.TableID != 0) c.Add("`table_id` = ?", {q.TableID});
    if (!q.Status.empty()) c.Add("`status` = ?", {q.Status.str()});
    if (!q.SettleStatus.empty()) c.Add("`settle_status` = ?", {q.SettleStatus.str()});
    if (!q.Keyword.empty()) {
        std::string p = "%" + q.Keyword + "%";
        // The outer brackets hold the OR together: AND binds tighter, so without them a phone
        // match could slip past the other filters. The same pattern is bound three times, once for
        // each mark.
        c.Add("(`service_name` LIKE ? OR `member_id` IN (SELECT `id` FROM `members` WHERE `nickname` LIKE ? OR "
              "`phone` LIKE ?))",
              {p, p, p});
    }
    // The start is included and the end is not, so two ranges that meet at a moment share no
    // service.
    if (q.StartAt) c.Add("`created_at` >= ?", {*q.StartAt});
    if (q.EndAt) c.Add("`created_at` < ?", {*q.EndAt});

    TimedServicePage page;
    // Counts every match, not just the page, and so runs with the filter arguments alone, before
    // the limit and offset join them.
    page.Total = TL_TRY(model::Count<TimedService>(*db_, c.Text(), c.args));
    std::string tail(kNewestFirst);
    Args args = c.args;
    if (q.PageSize > 0) {
        // A page number so large that its offset would not fit is past the end.
        tail += " LIMIT ? OFFSET ?";
        args = PageArgs(c, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<TimedService>(*db_, c.Text(), args, tail));
    TL_CHECK(LoadMembers(page.Rows));
    return page;
}

Result<std::optional<TimedService>> TimedServiceRepository::FindByID(uint64_t id) const {
    auto rows = TL_TRY(model::Select<TimedService>(*db_, "`id` = ?", {id}));
    if (rows.empty()) return std::optional<TimedService>();
    // Works on the list in place, so it has to run before the row is moved out of it.
    TL_CHECK(LoadMembers(rows));
    TimedService s = std::move(rows.front());
    s.Intervals = TL_TRY(model::Select<TimedServiceInterval>(*db_, "`timed_service_id` = ?", {s.ID}, kIntervalOrder));
    return std::optional<TimedService>(std::move(s));
}

Result<std::vector<TimedService>> TimedServiceRepository::ListUnsettledByMember(uint64_t memberID) const {
    // The CASE ranks the states 0, 1 and 2. The end time then orders the ended ones, and the id
    // settles ties and the services that have no end yet.
    return model::Select<TimedService>(
        *db_, "`member_id` = ? AND `status` IN (?, ?, ?) AND `settle_status` = ?",
        {memberID, ServiceStatus::kRunning, ServiceStatus::kPaused, ServiceStatus::kEnded, Settle::kUnsettled},
        "ORDER BY CASE `status` WHEN 'running' THEN 0 WHEN 'paused' THEN 1 ELSE 2 END ASC, `ended_at` ASC, `id` ASC");
}

Result<std::vector<TimedService>> TimedServiceRepository::FindSettleableByIDs(uint64_t memberID,
                                                                            const std::vector<uint64_t>& ids) const {
    // Ids of another member, or of services that are not ended or already settled, are left out
    // without an error, so fewer rows than ids can come back.
    if (memberID == 0 || ids.empty()) return std::vector<TimedService>();
    // InMarks appends the ids to this same list, so the three fixed values must already be in it,
    // as their marks come first in the SQL.
    Args args{memberID, ServiceStatus::kEnded, Settle::kUnsettled};
    std::string marks = InMarks(ids, args);
    return model::Select<TimedService>(
        *db_, "`member_id` = ? AND `status` = ? AND `settle_status` = ? AND `id` IN (" + marks + ")", args);
}

Result<int64_t> TimedServiceRepository::CountActiveByTable(uint64_t tableID) const {
    return model::Count<TimedService>(*db_, "`table_id` = ? AND `status` IN (?, ?)",
                                      {tableID, ServiceStatus::kRunning, ServiceStatus::kPaused});
}

Result<std::vector<TimedService>> TimedServiceRepository::FindActiveByTableIDs(
    const std::vector<uint64_t>& tableIDs) const {
    if (tableIDs.empty()) return std::vector<TimedService>();
    Args args;
    // Here the ids lead in the SQL, so they are bound before the two statuses.
    std::string marks = InMarks(tableIDs, args);
    args.emplace_back(ServiceStatus::kRunning);
    args.emplace_back(ServiceStatus::kPaused);
    return model::Select<TimedService>(*db_, "`table_id` IN (" + marks + ") AND `status` IN (?, ?)", args);
}

Status TimedServiceRepository::CreateWithInterval(TimedService& s, TimePoint now) const {
    auto created = Change(*db_, [&](Tx& tx) -> Result<int64_t> {
        // Table 0 means a service without a table: nothing is looked up and TableName stays as the
        // caller set it.
        if (s.TableID != 0) {
            auto table = TL_TRY(model::FindByID<model::TimedServiceTable>(tx, s.TableID));
            if (!table) return Fail(ErrTimedServiceTableNotFound);
            s.TableName = table->Name;
        }
        // Replaces whatever the caller had in these fields. The active start and the first
        // interval get the same `now`, so that the live price and the final one count from one
        // moment. A rollback undoes the rows but not these changes to `s`.
        s.CreatedAt = now;
        s.UpdatedAt = now;
        s.Status = ServiceStatus(ServiceStatus::kRunning);
        s.ActiveStartedAt = now;
        s.AccumulatedSeconds = 0;
        s.SettleStatus = Settle(Settle::kUnsettled);
        s.BillingVersion = 1;
        if (auto st = model::Insert(tx, s, now); !st) {
            // The index on open services per table is the judge of whether the table is free; no
            // query asks beforehand, since another machine could take the table between the
            // question and the insert.
            if (isUniqueViolation(st.error())) return Fail(ErrTimedTableBusy);
            return Fail(st.error());
        }
        // The default name is made from the id, which is known only after the insert, hence the
        // second statement.
        if (s.ServiceName.empty()) {
            s.ServiceName = model::TimedServiceName(s.ID);
            TL_TRY(tx.Exec("UPDATE `timed_services` SET `service_name` = ? WHERE `id` = ?", {s.ServiceName, s.ID}));
        }
        TL_CHECK(OpenInterval(tx, s.ID, now, now));
        return 1;
    });
    if (!created) {
        // The commit itself may be what meets the other service's row.
        if (s.TableID != 0 && !created.error().Is(ErrTimedTableBusy) && isUniqueViolation(created.error())) {
            return Fail(ErrTimedTableBusy);
        }
        return Fail(created.error());
    }
    return Ok();
}

Result<int64_t> TimedServiceRepository::Pause(uint64_t id, TimePoint now) const {
    return Change(*db_, [&](Tx& tx) -> Result<int64_t> {
        // Testing and changing the status in one statement lets just one of two simultaneous
        // pauses through. The other gets 0 and leaves the intervals alone.
        auto res = TL_TRY(tx.Exec("UPDATE `timed_services` SET `status` = ?, `active_started_at` = NULL, "
                                  "`updated_at` = ? WHERE `id` = ? AND `status` = ? AND " +
                                      LiveServices(),
                                  {ServiceStatus::kPaused, now, id, ServiceStatus::kRunning}));
        if (res.changed == 0) return 0;
        TL_CHECK(CloseOpenIntervals(tx, id, now));
        // A service timed from 10:00:00 to 10:01:00 and again from 10:05:00 to 10:05:30 has 60 +
        // 30 = 90 seconds after its second pause.
        TL_CHECK(recomputeTimedAccumulated(tx, id));
        return res.changed;
    });
}

Result<int64_t> TimedServiceRepository::Resume(uint64_t id, TimePoint now) const {
    return Change(*db_, [&](Tx& tx) -> Result<int64_t> {
        auto res = TL_TRY(tx.Exec("UPDATE `timed_services` SET `status` = ?, `active_started_at` = ?, "
                                  "`updated_at` = ? WHERE `id` = ? AND `status` = ? AND " +
                                      LiveServices(),
                                  {ServiceStatus::kRunning, now, now, id, ServiceStatus::kPaused}));
        if (res.changed == 0) return 0;
        // Its start equals the active start written above. If the insert fails, the status change
        // is rolled back with it and the service stays paused. The accumulated seconds need no new
        // sum, as no interval was closed.
        if (auto st = OpenInterval(tx, id, now, now); !st) {
            if (isUniqueViolation(st.error())) return Fail(ErrTimedServiceStateChanged);
            return Fail(st.error());
        }
        return res.changed;
    });
}

Result<int64_t> TimedServiceRepository::End(uint64_t id, TimePoint now) const {
    return Change(*db_, [&](Tx& tx) -> Result<int64_t> {
        auto res = TL_TRY(tx.Exec("UPDATE `timed_services` SET `status` = ?, `ended_at` = ?, "
                                  "`active_started_at` = NULL, `updated_at` = ? WHERE `id` = ? AND `status` IN "
                                  "(?, ?) AND " +
                                      LiveServices(),
                                  {ServiceStatus::kEnded, now, now, id, ServiceStatus::kRunning, ServiceStatus::kPaused}));
        if (res.changed == 0) return 0;
        TL_CHECK(CloseOpenIntervals(tx, id, now));
        TL_CHECK(recomputeTimedAccumulated(tx, id));

        // Read again after the sum and in the same transaction, so that the price includes the
        // interval closed just now.
        auto ended = TL_TRY(model::FindByID<TimedService>(tx, id));
        // An error, not 0, because the UPDATE above has already changed the row and only a failure
        // rolls it back.
        if (!ended) return Fail(platform::sql::ErrRecordNotFound);
        // A price out of range fails here and rolls the end back: the
        // service stays running or paused, and can still be voided.
        auto billed = TL_TRY(model::ComputeTimedBilling(ended->AccumulatedSeconds, ended->BillingParams()));
        if (billed.TotalAmount == 0) {
            // Nothing to pay: settled at once, so that no checkout waits for it.
            TL_TRY(tx.Exec("UPDATE `timed_services` SET `final_seconds` = ?, `final_amount` = ?, "
                           "`settle_status` = ?, `bill_id` = 0, `settle_amount` = 0 WHERE `id` = ?",
                           {billed.TotalSeconds, billed.TotalAmount, Settle::kSettled, id}));
        } else {
            // The settle status is left alone, so the service stays unsettled and
            // FindSettleableByIDs can offer it for payment.
            TL_TRY(tx.Exec("UPDATE `timed_services` SET `final_seconds` = ?, `final_amount` = ? WHERE `id` = ?",
                           {billed.TotalSeconds, billed.TotalAmount, id}));
        }
        return res.changed;
    });
}

Result<int64_t> TimedServiceRepository::Void(uint64_t id, const std::string& remark, uint64_t operatorID,
                                             TimePoint now) const {
    return Change(*db_, [&](Tx& tx) -> Result<int64_t> {
        // The mark goes into the same UPDATE as the status it expects, so
        // that the rows counted are the rows voided on both engines.
        const uint64_t mark = VoidMark(clock_);
        // The first of two attempts, for a running or paused service, which also needs an end time
        // and its intervals closed.
        auto active = TL_TRY(tx.Exec(
            "UPDATE `timed_services` SET `status` = ?, `ended_at` = ?, `active_started_at` = NULL, "
            "`void_remark` = ?, `void_admin_id` = ?, `deleted_at` = ?, `updated_at` = ? WHERE `id` = ? AND "
            "`status` IN (?, ?) AND `settle_status` = ? AND " +
                LiveServices(),
            {ServiceStatus::kEnded, now, remark, operatorID, mark, now, id, ServiceStatus::kRunning, ServiceStatus::kPaused,
             Settle::kUnsettled}));
        if (active.changed > 0) {
            // Both steps go by the service id without the live condition, so they still reach the
            // service just marked deleted.
            TL_CHECK(CloseOpenIntervals(tx, id, now));
            TL_CHECK(recomputeTimedAccumulated(tx, id));
            return active.changed;
        }
        // The second attempt, for a service that had already ended: it keeps its end, intervals
        // and frozen figures. A settled service matches neither statement and gives 0.
        auto ended = TL_TRY(tx.Exec("UPDATE `timed_services` SET `void_remark` = ?, `void_admin_id` = ?, "
                                    "`deleted_at` = ?, `updated_at` = ? WHERE `id` = ? AND `status` = ? AND "
                                    "`settle_status` = ? AND " +
                                        LiveServices(),
                                    {remark, operatorID, mark, now, id, ServiceStatus::kEnded, Settle::kUnsettled}));
        return ended.changed;
    });
}

Status TimedServiceRepository::RecoverAll(TimePoint now) const {
    // Taken here and not through Change, which would lock the same mutex again for each service.
    // It covers the read below too, so no other change of this program gets between reading a
    // service and repairing it.
    std::lock_guard<std::mutex> hold(TimedSettleMu());
    auto services = TL_TRY(model::Select<TimedService>(*db_, "", {}, "ORDER BY `id` ASC"));
    std::vector<Error> failed;
    for (const auto& s : services) {
        auto st = db_->WithTx([&](Tx& tx) { return recoverOne(tx, s, now); });
        // The failed service is rolled back alone and the loop goes on. Its number goes in front
        // of the text, as the joined message covers several services.
        if (!st) failed.push_back(Error::WithCause(fmt::format("计时服务 #{}: {}", s.ID, st.error().Text()), st.error()));
    }
    if (failed.empty()) return Ok();
    return Fail(JoinRepairErrors(failed));
}

Status TimedServiceRepository::LoadMembers(std::vector<TimedService>& services) const {
    // The set keeps each id once, so ten services of one member ask for one row. Id 0 stands for
    // no member and is taken out before the query.
    std::set<uint64_t> seen;
    for (const auto& s : services) seen.insert(s.MemberID);
    seen.erase(0);
    if (seen.empty()) return Ok();
    std::vector<uint64_t> ids(seen.begin(), seen.end());
    Args args;
    std::string marks = InMarks(ids, args);
    auto members = TL_TRY(model::Select<model::Member>(*db_, "`id` IN (" + marks + ")", args));
    // Points into `members`, which must not grow or move while the map is in use.
    std::unordered_map<uint64_t, model::Member*> byID;
    for (auto& m : members) byID.emplace(m.ID, &m);
    for (auto& s : services) {
        // Copied, not moved, because several services can share a member. One whose member was not
        // found keeps its Member as it was.
        if (auto it = byID.find(s.MemberID); it != byID.end()) s.Member = *it->second;
    }
    return Ok();
}

std::shared_ptr<TimedServiceRepository> NewTimedServiceRepository(std::shared_ptr<platform::sql::DB> db,
                                                                  const base::Clock& clock) {
    return std::make_shared<TimedServiceRepository>(std::move(db), clock);
}

bool isUniqueViolation(const Error& err) {
    // CreateWithInterval and Resume rely on this answer to tell a conflict with another open row
    // from any other failure.
    if (err.Is(platform::sql::ErrDuplicateKey)) return true;
    // An engine failure that reached us without its kind still names it in
    // its own words.
    for (const std::string& text : {err.Text(), err.Details()}) {
        // The first wording is SQLite's, the second carries MySQL's number for a duplicate entry.
        // Both the text and the details are searched, since either may hold it.
        if (text.find("UNIQUE constraint failed") != std::string::npos ||
            text.find("Error 1062") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace tellam::repository
