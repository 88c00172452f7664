#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "model/bill.h"
#include "model/pending_order.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timed/timed_service_source.h"
#include "service/bill/bill_pricing.h"
#include "service/gift/gift_grant_service.h"
#include "service/member/member_service.h"

namespace tellam::service {

inline const Error ErrBillNotFound = Error::New("账单不存在");
inline const Error ErrCustomAmountRequired = Error::New("无服务项目结账须填写应付金额");
inline const Error ErrCustomAmountWithTimed = Error::New("自定义金额结账不能同时结算计时服务");
inline const Error ErrBillItemNotFound = Error::New("消费项目不存在");
inline const Error ErrBillItemDisabled = Error::New("所选消费项目已停用，不可用于结账");
inline const Error ErrTimedNeedsMember = Error::New("计时服务必须关联会员，散客不可结算");
inline const Error ErrTimedTooMany = Error::New("单笔账单结算的计时服务数量超出上限");
inline const Error ErrTimedNotSettleable = Error::New("计时服务不可结算，请刷新后重试");
inline const Error ErrPendingOrderNotEditable = Error::New("该挂单已结账或已取消，无法修改");
inline const Error ErrPendingOrderNotCancelable = Error::New("挂单不存在或已取消");

inline constexpr size_t kTimedServicesPerBillMax = 100;

// One cart line as the caller sends it.
struct BillItemInput {
    uint64_t ItemID = 0;
    int64_t Quantity = 0;               // below 1 counts as 1
    std::optional<int64_t> GiftTimes;  // absent: as many gift uses as possible; 0: none; n: at most n
};

struct BillCalculateInput {
    uint64_t MemberID = 0;  // 0: walk-in customer
    std::vector<BillItemInput> Items;
    std::vector<uint64_t> TimedServiceIDs;
    int64_t TotalAmount = 0;  // the custom amount of a cart without items and timed services
    int64_t ReductionAmt = 0;
    std::string RoundingType;
};

// The bill list's filters (BillQuery without the dashboard's card filter).
struct BillListQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    uint64_t MemberID = 0;
    std::string Status;
    std::string PayChannel;
    std::string Keyword;
    std::string StartDate;
    std::string EndDate;
    uint64_t TimesCardID = 0;
};

struct PendingOrderSaveInput {
    uint64_t ID = 0;  // 0: a new held order
    uint64_t MemberID = 0;
    std::vector<BillItemInput> Items;
    std::vector<uint64_t> TimedServiceIDs;
    int64_t TotalAmount = 0;
    int64_t ReductionAmt = 0;
    std::string RoundingType;
    uint64_t OperatorID = 0;
    std::string OperatorName;
};

// Bills: pricing of carts, the bill reads and the held orders. Pricing reads
// but never writes, takes no lock and opens no transaction; the checkout
// transaction checks again what may change in between (balance, gift
// grants, timed services).
class BillService {
public:
    // `clock` must outlive the service.
    BillService(std::shared_ptr<repository::BillRepository> bills,
                std::shared_ptr<repository::MemberRepository> members,
                std::shared_ptr<repository::ConsumeItemRepository> items,
                std::shared_ptr<repository::TimedServiceSource> timed,
                std::shared_ptr<repository::EmployeeRepository> employees, std::shared_ptr<GiftGrantService> gifts,
                std::shared_ptr<infra::config::Config> config, const base::Clock& clock);

    [[nodiscard]] Result<repository::BillPage> List(const BillListQuery& q) const;
    [[nodiscard]] Result<model::Bill> GetByID(uint64_t id) const;

    // The price preview of the till and the phone page, with a suggested
    // split of what a member pays from the balance and from outside.
    [[nodiscard]] Result<BillPricing> Calculate(const BillCalculateInput& in) const;

    // Held orders. A save prices the cart as a checkout would and keeps the
    // merged item lines, the timed services and the estimate; a re-save
    // keeps the first holder.
    [[nodiscard]] Result<model::PendingOrder> SavePendingOrder(const PendingOrderSaveInput& in) const;
    [[nodiscard]] Result<std::vector<model::PendingOrder>> ListPendingOrders() const;
    [[nodiscard]] Status CancelPendingOrder(uint64_t id, uint64_t operatorID) const;

    // The steps of pricing, which the checkouts share.

    // The member (when not 0) with its discount, the item lines with gift
    // uses, the timed lines, or a custom amount for a cart with neither.
    [[nodiscard]] Result<BillCart> quoteCart(uint64_t memberID, const std::vector<BillItemInput>& lines,
                                             int64_t customAmount, const std::vector<uint64_t>& timedIDs) const;

    struct ItemLines {
        std::vector<model::BillItem> items;
        int64_t gross = 0;
    };
    // One line per item id, at the position of its first line, with the
    // quantities added; member or walk-in prices.
    [[nodiscard]] Result<ItemLines> snapshotItems(const std::vector<BillItemInput>& lines, bool member) const;

    struct TimedLines {
        std::vector<model::BillItem> items;
        std::vector<BillTimedSettlement> settlements;
        int64_t sum = 0;
    };
    // One line per distinct timed service id, each ended, unsettled, of the
    // member and still billed at its frozen amount.
    [[nodiscard]] Result<TimedLines> snapshotTimedServices(uint64_t memberID, const std::vector<uint64_t>& ids) const;

    // Held by the bill service for the checkouts' attribution of staff,
    // which passes it on unchanged.
    const std::shared_ptr<repository::EmployeeRepository>& employees() const { return employees_; }

private:
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<repository::MemberRepository> members_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<repository::TimedServiceSource> timed_;
    std::shared_ptr<repository::EmployeeRepository> employees_;
    std::shared_ptr<GiftGrantService> gifts_;
    std::shared_ptr<infra::config::Config> config_;
    const base::Clock& clock_;
};

std::shared_ptr<BillService> NewBillService(std::shared_ptr<repository::BillRepository> bills,
                                            std::shared_ptr<repository::MemberRepository> members,
                                            std::shared_ptr<repository::ConsumeItemRepository> items,
                                            std::shared_ptr<repository::TimedServiceSource> timed,
                                            std::shared_ptr<repository::EmployeeRepository> employees,
                                            std::shared_ptr<GiftGrantService> gifts,
                                            std::shared_ptr<infra::config::Config> config,
                                            const base::Clock& clock);

}  // namespace tellam::service
