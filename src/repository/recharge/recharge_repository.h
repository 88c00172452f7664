#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/recharge.h"
#include "model/trade_commission.h"
#include "platform/sql/db.h"
#include "repository/record_errors.h"
#include "repository/report_records.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/points/point_ledger.h"
#include "repository/trade/trade_ledger.h"

namespace tellam::repository {

// What one recharge transaction writes: the recharge, its gift grants, its
// point awards and its "recharge" trade with attribution and commission.
struct RechargeCreateTx {
    uint64_t MemberID = 0;
    uint64_t PackID = 0;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    model::PayChannel PayChannel;
    std::string Remark;
    uint64_t AdminID = 0;
    std::vector<TradeEmployeeInput> Employees;
    std::optional<model::TradeCommission> Commission;
    std::vector<PointAwardInput> Points;
    std::vector<GiftGrantCreateInput> Gifts;
};

struct RechargeCancelTx {
    uint64_t ID = 0;
    std::string Remark;
    uint64_t OperatorID = 0;
};

// The filters of the recharge list, as the pages send them; every field left
// empty or 0 is no filter. The dates are local "YYYY-MM-DD" days, both end
// days included.
struct RechargeQuery {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten
    uint64_t MemberID = 0;
    model::RechargeStatus Status{""};
    std::string Keyword;  // a pattern on the member's nickname and phone
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = RechargeQuery;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargeListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct RechargePage {
    std::vector<model::Recharge> Rows;
    int64_t Total = 0;
};

// Recharges and their cancel. Both transactions lock the member row before
// they read the balance they write; the cancel locks the recharge row first
// and runs under GiftGrantMu.
class RechargeRepository {
public:
    // `clock` stamps every row the transactions write and must outlive the repository.
    RechargeRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // The new recharge with its id. The member gone: ErrRecordNotFound.
    [[nodiscard]] Result<model::Recharge> CreateWithBalance(const RechargeCreateTx& in) const;
    // False, with nothing written, when the recharge was no longer "normal"
    // once locked.
    [[nodiscard]] Result<bool> CancelWithBalance(const RechargeCancelTx& in) const;
    // The recharge with its member, pack, operator and cancelling account.
    [[nodiscard]] Result<std::optional<model::Recharge>> FindByID(uint64_t id) const;
    // Newest first, always paged; the same relations as FindByID.
    [[nodiscard]] Result<RechargePage> List(const RechargeQuery& q) const;
    // Live recharges with start <= created_at < end, of one member when
    // `memberID` is not 0 and in one status when `status` is not empty.
    [[nodiscard]] Result<RechargeSumStat> SumBetween(model::TimePoint start, model::TimePoint end, uint64_t memberID,
                                                     std::string_view status) const;

private:
    // Member, pack, operator and cancelling account of each row, one query
    // per relation; a deleted member or pack stays empty.
    [[nodiscard]] Status LoadRelations(std::vector<model::Recharge>& rows) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<RechargeRepository> NewRechargeRepository(std::shared_ptr<platform::sql::DB> db,
                                                          const base::Clock& clock);

}  // namespace tellam::repository
