#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "repository/points/point_repository.h"
#include "service/points/points_records.h"

namespace tellam::service {

inline const Error ErrPointsNotPositive = Error::New("积分数量必须大于 0");
inline const Error ErrPointsReasonRequired = Error::New("请填写原因");
inline const Error ErrPointsReasonTooLong = Error::New("原因不能超过 255 字");

inline constexpr std::size_t kPointsReasonMaxChars = 255;

// Every filter of the ledger; the page's are a PointListRequest.
using PointListQuery = repository::PointQuery;

// The rules of a manual change: points above 0 and a reason of at most 255
// characters once trimmed. The trimmed reason, or the failing rule's error.
[[nodiscard]] Result<std::string> validateManualChange(int64_t points, std::string_view reason);

// Manual point changes and the ledger. Awards and revokes of recharges are
// not made here: the recharge transactions write them with the ledger
// writers, inside their own transaction.
class PointsService {
public:
    explicit PointsService(std::shared_ptr<repository::PointRepository> repo) : repo_(std::move(repo)) {}

    // Each recorded as made by `operatorID`.
    [[nodiscard]] Result<PointAddResponse> Add(const PointAddRequest& in, uint64_t operatorID);
    [[nodiscard]] Result<PointDeductResponse> Deduct(const PointDeductRequest& in, uint64_t operatorID);
    // The page of the ledger, each row with the account that made it.
    [[nodiscard]] Result<PointListResponse> List(PointListQuery q);

private:
    std::shared_ptr<repository::PointRepository> repo_;
};

std::shared_ptr<PointsService> NewPointsService(std::shared_ptr<repository::PointRepository> repo);

}  // namespace tellam::service
