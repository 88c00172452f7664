#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/record_layout.h"
#include "model/timed_service.h"
#include "platform/sql/db.h"
#include "repository/timed/timed_service_table_repository.h"

namespace tellam::repository {

inline const Error ErrTimedTableBusy = Error::New("该桌台已被其他计时服务占用");
// The service is no longer in the state the call was made for (here: a
// resume met an open interval that should not exist; the service layer
// answers it for a transition another call got to first).
inline const Error ErrTimedServiceStateChanged = Error::New("计时服务状态已变化，请刷新后重试");

// Filters of the service list as a page sends them; a zero value means no
// filter.
struct TimedServiceFilter {
    int64_t Page = 0;      // from 1; read only with a page size
    int64_t PageSize = 0;  // 0 or less: every matching row
    uint64_t MemberID = 0;
    uint64_t TableID = 0;
    model::TimedServiceStatus Status{""};
    model::TimedSettleStatus SettleStatus{""};
    // Contained in the service name, or in the nickname or phone of its
    // member. Its % and _ act as wildcards; it is bound, never spliced.
    std::string Keyword;
};

struct TimedServiceQuery : TimedServiceFilter {
    std::optional<model::TimePoint> StartAt;  // created at or after
    std::optional<model::TimePoint> EndAt;    // created before
};

struct TimedServicePage {
    std::vector<model::TimedService> Rows;
    int64_t Total = 0;
};

// The timed services and their timing intervals. A running service has
// exactly one open interval and ActiveStartedAt at its start; a paused or
// ended one has neither; AccumulatedSeconds is the sum of the closed
// intervals' whole seconds. Every query sees live rows only (a voided
// service is gone for good).
//
// Each state change takes TimedSettleMu, then runs in one transaction, names
// the status it expects in its UPDATE and returns the rows it changed: 0 is
// no error and means the service was not in that status (or is missing).
// The lock serialises this program; several machines sharing one MySQL
// database rely on the conditional UPDATEs and the two partial unique
// indexes (one open service per table, one open interval per service).
class TimedServiceRepository {
public:
    // `clock` gives the void mark, which is the Unix seconds of the moment the
    // void is written; every other stamp is the caller's `now`.
    TimedServiceRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Newest first, with Member.
    [[nodiscard]] Result<TimedServicePage> List(const TimedServiceQuery& q) const;
    // With Member and Intervals (oldest first).
    [[nodiscard]] Result<std::optional<model::TimedService>> FindByID(uint64_t id) const;
    // The member's unsettled services: running, then paused, then ended by
    // their end. Without Member.
    [[nodiscard]] Result<std::vector<model::TimedService>> ListUnsettledByMember(uint64_t memberID) const;
    // The member's ended, unsettled services among `ids`, in database order;
    // member 0 or no ids: none, without a query.
    [[nodiscard]] Result<std::vector<model::TimedService>> FindSettleableByIDs(
        uint64_t memberID, const std::vector<uint64_t>& ids) const;
    // Running and paused services on the table.
    [[nodiscard]] Result<int64_t> CountActiveByTable(uint64_t tableID) const;
    [[nodiscard]] Result<std::vector<model::TimedService>> FindActiveByTableIDs(
        const std::vector<uint64_t>& tableIDs) const;

    // Starts `s` (filled by the caller) at `now` with its first interval: it
    // receives its id, the table name snapshot, the stored name and the
    // values written. ErrTimedServiceTableNotFound when the named table is not live,
    // ErrTimedTableBusy when another unended service holds it.
    [[nodiscard]] Status CreateWithInterval(model::TimedService& s, model::TimePoint now) const;
    // Running → paused: closes the open interval.
    [[nodiscard]] Result<int64_t> Pause(uint64_t id, model::TimePoint now) const;
    // Paused → running: opens an interval; ErrTimedServiceStateChanged when
    // one is open already.
    [[nodiscard]] Result<int64_t> Resume(uint64_t id, model::TimePoint now) const;
    // Running or paused → ended: freezes the seconds and their price; an
    // amount of 0 is settled with bill 0 at once. A price out of range is the
    // calculation's error and the service stays as it was.
    [[nodiscard]] Result<int64_t> End(uint64_t id, model::TimePoint now) const;
    // Voids an unsettled service (`remark` already trimmed): an active one is
    // ended first, its frozen figures staying 0. A settled one changes 0 rows.
    [[nodiscard]] Result<int64_t> Void(uint64_t id, const std::string& remark, uint64_t operatorID,
                                       model::TimePoint now) const;

    // The repair at start-up, over every live service, each in a transaction
    // of its own under one hold of TimedSettleMu: a running service keeps its
    // earliest open interval (a missing one is opened again at
    // ActiveStartedAt) with ActiveStartedAt at its start, and later open ones
    // are closed at `now`; a paused or ended service has its open intervals
    // closed (an ended one at its end). Accumulated seconds are recomputed
    // for all. Failures are collected ("计时服务 #<id>: <cause>", one per line)
    // and the others repaired.
    [[nodiscard]] Status RecoverAll(model::TimePoint now) const;

private:
    [[nodiscard]] Status LoadMembers(std::vector<model::TimedService>& services) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<TimedServiceRepository> NewTimedServiceRepository(std::shared_ptr<platform::sql::DB> db,
                                                                  const base::Clock& clock);

// Whether `err` is a unique-index violation: the database layer's typed
// cause first (SQLite's UNIQUE and PRIMARY KEY constraints, MySQL's duplicate
// entry), the engine's words only as a last resort.
bool isUniqueViolation(const Error& err);
// A failed `r` whose error is one; a success is none.
template <class T>
bool isUniqueViolation(const Result<T>& r) {
    return !r && isUniqueViolation(r.error());
}

}  // namespace tellam::repository
