/*
 * Checks and carries out manual point changes and turns pages of the ledger into answers. Add and
 * Deduct take the same path: the rules first, then the repository's change, then the points before
 * and after it. TL_TRY leaves the method at the first failure, so a request that breaks a rule
 * does not reach the repository. List has no rules of its own and copies the rows in the order
 * they come.
 */
#include "service/points/points_service.h"

#include "base/text.h"
#include "infra/validator/checks.h"
#include "platform/sql/errors.h"
#include "service/member/member_service.h"

namespace tellam::service {

namespace {

// A manual change of a missing or deleted member answers as the member
// service does for one.
template <class T>
Result<T> MemberFound(Result<T> r) {
    // Other errors pass through unchanged, so a database failure is not reported as a missing
    // member.
    if (!r && r.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrMemberNotFound);
    return r;
}

}  // namespace

Result<std::string> validateManualChange(int64_t points, std::string_view reason) {
    // Comes before the reason's rules, so 0 points with an empty reason answers with the points
    // error.
    if (points <= 0) return Fail(ErrPointsNotPositive);
    std::string trimmed = base::TrimSpace(reason);
    if (trimmed.empty()) return Fail(ErrPointsReasonRequired);
    // Counts characters, not bytes: 255 Chinese characters take 765 bytes in UTF-8 and still pass.
    if (infra::validator::checks::CharCount(trimmed) > kPointsReasonMaxChars) return Fail(ErrPointsReasonTooLong);
    return trimmed;
}

Result<PointAddResponse> PointsService::Add(const PointAddRequest& in, uint64_t operatorID) {
    auto reason = TL_TRY(validateManualChange(in.Points, in.Reason));
    auto b = TL_TRY(MemberFound(repo_->Add({in.MemberID, in.Points, std::move(reason), operatorID})));
    return PointAddResponse{.PointsPre = b.PointsPre, .PointsPost = b.PointsPost};
}

Result<PointDeductResponse> PointsService::Deduct(const PointDeductRequest& in, uint64_t operatorID) {
    auto reason = TL_TRY(validateManualChange(in.Points, in.Reason));
    auto b = TL_TRY(MemberFound(repo_->Deduct({in.MemberID, in.Points, std::move(reason), operatorID})));
    return PointDeductResponse{.PointsPre = b.PointsPre, .PointsPost = b.PointsPost};
}

Result<PointListResponse> PointsService::List(PointListQuery q) {
    // Works on the method's own copy of the query; " deduct " filters as "deduct".
    q.Type = model::PointType(base::TrimSpace(q.Type.str()));
    auto page = TL_TRY(repo_->List(q));
    PointListResponse out{page.Total, {}};
    out.List.reserve(page.Rows.size());
    for (const auto& row : page.Rows) {
        const auto& r = row.Record;
        const auto& a = row.Admin;
        out.List.push_back({
            .ID = r.ID,
            .CreatedAt = r.CreatedAt,
            .MemberID = r.MemberID,
            .Type = r.Type,
            .Delta = r.Delta,
            .PointsPre = r.PointsPre,
            .PointsPost = r.PointsPost,
            .Rule = r.Rule,
            .BaseAmount = r.BaseAmount,
            .RechargeID = r.RechargeID,
            .Reason = r.Reason,
            .AdminID = r.AdminID,
            .Admin = a ? PointAdminResponse{.ID = a->ID, .Username = a->Username, .Nickname = a->Nickname}
                       : PointAdminResponse{},
        });
    }
    return out;
}

std::shared_ptr<PointsService> NewPointsService(std::shared_ptr<repository::PointRepository> repo) {
    return std::make_shared<PointsService>(std::move(repo));
}

}  // namespace tellam::service
