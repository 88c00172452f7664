#include "repository/points/point_repository.h"

#include <chrono>
#include <map>

#include "model/dates.h"
#include "model/member.h"
#include "model/record_store.h"
#include "repository/points/point_ledger.h"

namespace tellam::repository {

using model::PointRecord;
using model::PointType;
using platform::sql::Args;

PointRepository::PointRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
    : db_(std::move(db)), clock_(clock) {}

Result<PointBalances> PointRepository::adjust(uint64_t memberID, int64_t delta, const PointType& type,
                                              const std::string& reason, uint64_t adminID) {
    PointBalances out;
    TL_CHECK(db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        auto member = TL_TRY(model::LockByID<model::Member>(tx, memberID));
        out.PointsPre = member.Points;
        const auto now = clock_.Now();
        TL_CHECK(applyPointAwards(tx, now, member, type, {{"", delta, 0}}, std::nullopt, reason, adminID));
        out.PointsPost = member.Points;
        return Ok();
    }));
    return out;
}

Result<PointBalances> PointRepository::Add(const PointAddTx& in) {
    return adjust(in.MemberID, in.Points, PointType(PointType::kManualAdd), in.Reason, in.AdminID);
}

Result<PointBalances> PointRepository::Deduct(const PointDeductTx& in) {
    return adjust(in.MemberID, -in.Points, PointType(PointType::kDeduct), in.Reason, in.AdminID);
}

Result<PointPage> PointRepository::List(const PointQuery& q) {
    std::string cond;
    Args args;
    auto where = [&](std::string c, platform::sql::Value v) {
        cond += (cond.empty() ? "" : " AND ") + c;
        args.push_back(std::move(v));
    };
    if (q.MemberID != 0) where("`member_id` = ?", q.MemberID);
    if (!q.Type.empty()) where("`type` = ?", q.Type);
    if (!q.StartDate.empty()) where("`created_at` >= ?", TL_TRY(model::ParseDate(q.StartDate)));
    if (!q.EndDate.empty()) {
        // The local midnight after the end day: a day is 23 to 25 hours long.
        auto end = TL_TRY(model::ParseDate(q.EndDate));
        where("`created_at` < ?", model::NormalizeDate(end + std::chrono::hours(36)));
    }

    PointPage page;
    page.Total = TL_TRY(model::Count<PointRecord>(*db_, cond, args));
    int64_t offset = 0;
    // A page so far out that its offset does not fit is past the end.
    if (q.Page < 1 || q.PageSize < 1 || __builtin_mul_overflow(q.Page - 1, q.PageSize, &offset)) return page;
    args.emplace_back(q.PageSize);
    args.emplace_back(offset);
    auto records =
        TL_TRY(model::Select<PointRecord>(*db_, cond, args, "ORDER BY `created_at` DESC, `id` DESC LIMIT ? OFFSET ?"));

    // The accounts of the page in one query, never one per row.
    std::map<uint64_t, model::Admin> admins;
    std::string ids;
    Args idArgs;
    for (const auto& r : records) {
        if (admins.emplace(r.AdminID, model::Admin{}).second) {
            ids += ids.empty() ? "?" : ", ?";
            idArgs.emplace_back(r.AdminID);
        }
    }
    admins.clear();
    if (!idArgs.empty()) {
        for (auto& a : TL_TRY(model::Select<model::Admin>(*db_, "`id` IN (" + ids + ")", idArgs))) {
            a.Password.clear();
            admins.emplace(a.ID, std::move(a));
        }
    }
    page.Rows.reserve(records.size());
    for (auto& r : records) {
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
