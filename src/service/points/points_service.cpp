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
    if (!r && r.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrMemberNotFound);
    return r;
}

}  // namespace

Result<std::string> validateManualChange(int64_t points, std::string_view reason) {
    if (points <= 0) return Fail(ErrPointsNotPositive);
    std::string trimmed = base::TrimSpace(reason);
    if (trimmed.empty()) return Fail(ErrPointsReasonRequired);
    if (infra::validator::checks::CharCount(trimmed) > kPointsReasonMaxChars) return Fail(ErrPointsReasonTooLong);
    return trimmed;
}

Result<PointAddResult> PointsService::Add(const PointAddInput& in) {
    auto reason = TL_TRY(validateManualChange(in.Points, in.Reason));
    return MemberFound(repo_->Add({in.MemberID, in.Points, std::move(reason), in.OperatorID}));
}

Result<PointDeductResult> PointsService::Deduct(const PointDeductInput& in) {
    auto reason = TL_TRY(validateManualChange(in.Points, in.Reason));
    return MemberFound(repo_->Deduct({in.MemberID, in.Points, std::move(reason), in.OperatorID}));
}

Result<repository::PointPage> PointsService::List(PointListQuery q) {
    q.Type = base::TrimSpace(q.Type);
    return repo_->List({q.Page, q.PageSize, q.MemberID, std::move(q.Type), std::move(q.StartDate),
                        std::move(q.EndDate)});
}

std::shared_ptr<PointsService> NewPointsService(std::shared_ptr<repository::PointRepository> repo) {
    return std::make_shared<PointsService>(std::move(repo));
}

}  // namespace tellam::service
