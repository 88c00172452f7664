#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "model/bill.h"
#include "model/pay_channel_error.h"
#include "model/pending_order.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timed/timed_service_source.h"
#include "service/bill/bill_pricing.h"
#include "service/bill/bill_records.h"
#include "service/catalogue/consume_item_service.h"
#include "service/gift/gift_grant_service.h"
#include "service/member/member_service.h"
#include "service/staff/commission_plan.h"

namespace tellam::service {

inline const Error ErrBillNotFound = Error::New("账单不存在");
inline const Error ErrCustomAmountRequired = Error::New("无服务项目结账须填写应付金额");
inline const Error ErrCustomAmountWithTimed = Error::New("自定义金额结账不能同时结算计时服务");
inline const Error ErrTimedNeedsMember = Error::New("计时服务必须关联会员，散客不可结算");
inline const Error ErrTimedTooMany = Error::New("单笔账单结算的计时服务数量超出上限");
inline const Error ErrTimedNotSettleable = Error::New("计时服务不可结算，请刷新后重试");
inline const Error ErrPendingOrderNotEditable = Error::New("该挂单已结账或已取消，无法修改");
inline const Error ErrPendingOrderNotCancelable = Error::New("挂单不存在或已取消");

inline constexpr size_t kTimedServicesPerBillMax = 100;

inline const Error ErrCashPayRange = Error::New("现金支付金额不能小于 0 或超过实付金额");
// Carries the paid amount: "散客不可使用余额，外部收款金额须为实付金额 %d 分".
inline const Error ErrWalkInCashMismatch = Error::New("散客不可使用余额，外部收款金额须为实付金额");
using model::ErrPayChannelInvalid;
inline const Error ErrCheckoutBalanceShort = Error::New("会员余额不足，无法完成本次结账");
inline const Error ErrCheckoutTimedTaken = Error::New("计时服务已被其他账单结算，请刷新后重试");
inline const Error ErrCheckoutPendingGone = Error::New("挂单不存在或已结账/已取消，请刷新待结账单");
inline const Error ErrCheckoutGiftChanged = Error::New("赠送权益已变化，请刷新后重试");
inline const Error ErrUseCountPositive = Error::New("本次使用次数必须大于 0");
inline const Error ErrCardItemScope = Error::New("该计次卡不适用于所选消费项目");
inline const Error ErrCardTotalShort = Error::New("该计次卡可用次数不足");
inline const Error ErrCardDailyShort = Error::New("该计次卡今日可用次数不足");
inline const Error ErrBillAlreadyCanceled = Error::New("该笔账单已撤销");
inline const Error ErrBillRefundedNoCancel = Error::New("已退款的账单不可撤销");
inline const Error ErrCancelWindowPassed = Error::New("已超出可撤销时限，无法撤销该笔账单");
inline const Error ErrBillAlreadyRefunded = Error::New("该笔账单已退款");
inline const Error ErrBillCanceledNoRefund = Error::New("已撤销的账单不可退款");
inline const Error ErrRefundWindowPassed = Error::New("已超出可退款时限，无法对该笔账单退款");
inline const Error ErrRefundCardBill = Error::New("该单使用计次卡结账、无支付金额，如需回退次数请撤销该单");
inline const Error ErrRefundAmountsEmpty = Error::New("余额退款与现金退款须至少填写一项");
inline const Error ErrRefundBalanceTooLarge = Error::New("余额退款金额不能超过本单余额支付金额");
inline const Error ErrRefundCashTooLarge = Error::New("现金退款金额不能超过本单现金支付金额");
inline const Error ErrDeleteNotCanceled = Error::New("仅已撤销的账单可删除");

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

    // A page of the list; page 0 is the first, page size 0 is ten.
    [[nodiscard]] Result<BillListResponse> List(const BillListRequest& q) const;
    [[nodiscard]] Result<BillResponse> GetByID(uint64_t id) const;

    // The price preview of the till and the phone page, with a suggested
    // split of what a member pays from the balance and from outside.
    [[nodiscard]] Result<BillPricing> Calculate(const BillCalculateRequest& in) const;

    // Held orders. A save prices the cart as a checkout would and keeps the
    // merged item lines, the timed services and the estimate; a re-save
    // keeps the first holder. The operator holds it under their name.
    [[nodiscard]] Result<PendingOrderResponse> SavePendingOrder(const PendingOrderSaveRequest& req,
                                                                uint64_t operatorID,
                                                                const std::string& operatorName) const;
    [[nodiscard]] Result<std::vector<PendingOrderResponse>> ListPendingOrders() const;
    [[nodiscard]] Status CancelPendingOrder(uint64_t id, uint64_t operatorID) const;

    // Checkouts: the bill with its relations loaded. A read-back that fails
    // after the commit still answers the bill as inserted: the sale happened.
    // `operatorID` is the account that takes the money.
    [[nodiscard]] Result<BillResponse> Checkout(const BillCheckoutRequest& req, uint64_t operatorID) const;
    [[nodiscard]] Result<BillResponse> CheckoutWithTimesCard(const TimesCardCheckoutRequest& req,
                                                             uint64_t operatorID) const;

    // After-sale, within the windows of the settings read at every call.
    // Cancel answers whether settled timed services were reopened.
    [[nodiscard]] Result<bool> Cancel(const BillCancelRequest& req, uint64_t operatorID) const;
    [[nodiscard]] Status Refund(const BillRefundRequest& req, uint64_t operatorID) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

    // The steps of pricing, which the checkouts share.

    // The member (when not 0) with its discount, the item lines with gift
    // uses, the timed lines, or a custom amount for a cart with neither.
    [[nodiscard]] Result<BillCart> quoteCart(uint64_t memberID, const std::vector<BillCheckoutItemInput>& lines,
                                             int64_t customAmount, const std::vector<uint64_t>& timedIDs) const;

    struct ItemLines {
        std::vector<model::BillItem> items;
        int64_t gross = 0;
    };
    // One line per item id, at the position of its first line, with the
    // quantities added; member or walk-in prices.
    [[nodiscard]] Result<ItemLines> snapshotItems(const std::vector<BillCheckoutItemInput>& lines, bool member) const;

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
    // The bill with its relations loaded, or ErrBillNotFound.
    [[nodiscard]] Result<model::Bill> Find(uint64_t id) const;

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
