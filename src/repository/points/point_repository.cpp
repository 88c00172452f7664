/*
 * Manual point changes and the ledger listing live here. Add and Deduct both end in Adjust, which
 * locks the member and lets the ledger writer change the balance and add the record in one
 * transaction. List reads a page of records and then attaches the account behind each one.
 */
#include "repository/points/point_repository.h"

#include <chrono>
#include <map>

#include "model/dates.h"
#include "model/member.h"
#include "model/record_store.h"
#include "repository/list_query.h"
#include "repository/points/point_ledger.h"

namespace tellam::repository {

using model::PointRecord;
using model::PointType;
using platform::sql::Args;

PointRepository::PointRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
    : db_(std::move(db)), clock_(clock) {}

Result<PointBalances> PointRepository::Adjust(uint64_t memberID, int64_t delta, const PointType& type,
                                              const std::string& reason, uint64_t adminID) {
    PointBalances out;
    TL_CHECK(db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        // The lock must come before the balance is read, since the ledger writer updates the row
        // only if it still holds these points.
        auto member = TL_TRY(model::LockByID<model::Member>(tx, memberID));
        out.PointsPre = member.Points;
        const auto now = clock_.Now();
        TL_CHECK(applyPointAwards(tx, now, member, type, {{"", delta, 0}}, std::nullopt, reason, adminID));
        // The ledger writer has stored the new balance in `member`: 100 points with a delta of -30
        // give 100 before and 70 after.
        out.PointsPost = member.Points;
        return Ok();
    }));
    return out;
}

Result<PointBalances> PointRepository::Add(const PointAddTx& in) {
    return Adjust(in.MemberID, in.Points, PointType(PointType::kManualAdd), in.Reason, in.AdminID);
}

Result<PointBalances> PointRepository::Deduct(const PointDeductTx& in) {
    // The request carries the points to take away as a positive number, so 30 becomes a delta of
    // -30.
    return Adjust(in.MemberID, -in.Points, PointType(PointType::kDeduct), in.Reason, in.AdminID);
}

Result<PointPage> PointRepository::List(const PointQuery& q) {
    Conditions c;
    if (q.MemberID != 0) c.Add("`member_id` = ?", {q.MemberID});
    if (!q.Type.empty()) c.Add("`type` = ?", {q.Type.str()});
    TL_CHECK(AddDayRange(c, "created_at", q.StartDate, q.EndDate));

    PointPage page;
    page.Total = TL_TRY(model::Count<PointRecord>(*db_, c.Text(), c.args));
    // Without a valid page and size the caller gets the total and no rows.
    if (q.Page < 1 || q.PageSize < 1) return page;
    auto records = TL_TRY(model::Select<PointRecord>(*db_, c.Text(), PageArgs(c, q.Page, q.PageSize),
                                                     std::string(kNewestFirst) + " LIMIT ? OFFSET ?"));

    // The accounts of the page in one query, never one per row.
    std::map<uint64_t, model::Admin> admins;
    std::string ids;
    Args idArgs;
    for (const auto& r : records) {
        // The map serves as a set here, so accounts 7, 7, 3 give two placeholders and the values
        // 7, 3.
        if (admins.emplace(r.AdminID, model::Admin{}).second) {
            ids += ids.empty() ? "?" : ", ?";
            idArgs.emplace_back(r.AdminID);
        }
    }
    // emplace never replaces an existing key, so the blank entries must go before the real
    // accounts are added.
    admins.clear();
    // With no records the list would read "IN ()", which MySQL rejects.
    if (!idArgs.empty()) {
        for (auto& a : TL_TRY(model::Select<model::Admin>(*db_, "`id` IN (" + ids + ")", idArgs))) {
            // Cleared before the account is copied into rows, so the stored password does not
            // leave with the page.
            a.Password.clear();
            admins.emplace(a.ID, std::move(a));
        }
    }
    page.Rows.reserve(records.size());
    for (auto& r : records) {
        // The lookup needs `r` before the next line moves it away. An account that isn't found
        // leaves the row's Admin empty.
        auto it = admins.find(r.AdminID);
        PointLedgerRow row{std::move(r), std::nullopt};
        if (it != admins.end()) row.Admin = it->second;
        page.Rows.push_back(std::move(row));
    }
    return page;
}

std::shared_ptr<PointRepository> NewPointRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock) {
    return std::make_shared<PointRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
