#pragma once

// Header only: it reaches up to the data model and the repository layer,
// which the testing library itself does not link.
//
// A stand-in for the timed-services area in tests of the checkout side: the
// settleable services are read from rows a test seeds into the real table,
// with the query the area runs, and billed by a simple deterministic rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/clock.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "platform/sql/db.h"
#include "repository/in_list.h"
#include "repository/timed/timed_service_source.h"

namespace tellam::testing {

class FakeTimedServiceSource final : public repository::TimedServiceSource {
public:
    explicit FakeTimedServiceSource(std::shared_ptr<platform::sql::DB> db) : db_(std::move(db)) {}

    Result<std::vector<model::TimedService>> FindSettleableByIDs(uint64_t memberID,
                                                                 const std::vector<uint64_t>& ids) const override {
        if (memberID == 0 || ids.empty()) return std::vector<model::TimedService>();
        platform::sql::Args args{memberID, model::TimedServiceStatus::kEnded, model::TimedSettleStatus::kUnsettled};
        std::string marks = repository::InMarks(ids, args);
        return model::Select<model::TimedService>(
            *db_, "`member_id` = ? AND `status` = ? AND `settle_status` = ? AND `id` IN (" + marks + ")", args);
    }

    // An initial fee for the initial minutes, then the overtime price per
    // hour for each started (ceil) or whole (floor) unit beyond them.
    Result<repository::TimedBillingResult> ComputeTimedBilling(
        int64_t seconds, const repository::TimedBillingParams& p) const override {
        if (seconds < 0 || p.UnitMinutes <= 0 || p.InitialMinutes < 0) return Fail("计费参数无效");
        repository::TimedBillingResult r;
        r.TotalSeconds = seconds;
        r.InitialSeconds = std::min(seconds, p.InitialMinutes * 60);
        r.ExcessSeconds = seconds - r.InitialSeconds;
        const int64_t unit = p.UnitMinutes * 60;
        r.BillableUnits = r.ExcessSeconds / unit;
        if (p.Rule == model::TimedBillingRule::kCeil && r.ExcessSeconds % unit != 0) ++r.BillableUnits;
        r.InitialAmount = p.InitialFee;
        r.OvertimeAmount = r.BillableUnits * p.UnitMinutes * p.OvertimePrice / 60;
        r.TotalAmount = r.InitialAmount + r.OvertimeAmount;
        return r;
    }

private:
    std::shared_ptr<platform::sql::DB> db_;
};

// An ended, unsettled service of the member billed only by its initial fee
// (`amount` fen for the first hour, `seconds` within it), as the fake bills
// it; its id. Callers change the returned fields through `edit` first.
template <class Edit>
uint64_t InsertEndedTimedService(platform::sql::Executor& db, uint64_t memberID, int64_t amount, int64_t seconds,
                                 Edit edit) {
    model::TimedService s;
    s.MemberID = memberID;
    s.ServiceName = "台球";
    s.InitialMinutes = 60;
    s.InitialFee = amount;
    s.UnitMinutes = 15;
    s.OvertimePrice = 0;
    s.TableName = "1号桌";
    s.Status = model::TimedServiceStatus(model::TimedServiceStatus::kEnded);
    s.FinalSeconds = seconds;
    s.FinalAmount = amount;
    s.AdminID = 1;
    edit(s);
    if (auto st = model::Insert(db, s, base::SystemClock().Now()); !st) {
        ADD_FAILURE() << "insert timed service: " << st.error().Text();
        return 0;
    }
    return s.ID;
}

inline uint64_t InsertEndedTimedService(platform::sql::Executor& db, uint64_t memberID, int64_t amount,
                                        int64_t seconds = 1800) {
    return InsertEndedTimedService(db, memberID, amount, seconds, [](model::TimedService&) {});
}

}  // namespace tellam::testing
