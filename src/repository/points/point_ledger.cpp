#include "repository/points/point_ledger.h"

#include "model/record_store.h"

namespace tellam::repository {

using platform::sql::TimePoint;

Status createPointRecord(platform::sql::Tx& tx, TimePoint at, model::PointRecord& record) {
    record.CreatedAt = at;
    return model::Insert(tx, record, at);
}

Status applyPointAwards(platform::sql::Tx& tx, TimePoint at, model::Member& member, const model::PointType& type,
                        const std::vector<PointAwardInput>& awards, std::optional<uint64_t> rechargeID,
                        std::string_view reason, uint64_t operatorID) {
    if (awards.empty()) return Ok();
    const int64_t pre = member.Points;
    int64_t post = pre;
    for (const auto& a : awards) {
        if (__builtin_add_overflow(post, a.Points, &post)) return Fail(ErrPointsOverflow);
    }

    // The update names the balance the caller read, so a caller that read the
    // row without its lock fails here instead of overwriting a concurrent
    // change. A change that nets to nothing may count no changed row on MySQL.
    auto changed = TL_TRY(tx.Exec(
        "UPDATE `members` SET `points` = ?, `updated_at` = ? WHERE `id` = ? AND `points` = ? AND `deleted_at` = 0",
        {post, at, member.ID, pre}));
    if (changed.changed == 0 && post != pre) return Fail(ErrPointsMoved);

    int64_t running = pre;
    for (const auto& a : awards) {
        model::PointRecord r;
        r.MemberID = member.ID;
        r.Type = type;
        r.Delta = a.Points;
        r.PointsPre = running;
        r.PointsPost = running + a.Points;
        r.Rule = a.Rule;
        r.BaseAmount = a.BaseAmount;
        r.RechargeID = rechargeID;
        r.Reason = std::string(reason);
        r.AdminID = operatorID;
        TL_CHECK(createPointRecord(tx, at, r));
        running = r.PointsPost;
    }
    member.Points = post;
    member.UpdatedAt = at;
    return Ok();
}

}  // namespace tellam::repository
