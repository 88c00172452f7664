#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/text_enum.h"

namespace tellam::model {

using namespace std::string_view_literals;

using base::TextEnum;

struct Role : TextEnum<Role> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kManager = "manager", kCashier = "cashier";
    static constexpr std::array kValues{kManager, kCashier};
    static constexpr std::string_view kDefault = kCashier;
    static constexpr std::array kNames{"店长"sv, ""sv};
};

struct AdminStatus : TextEnum<AdminStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kActive = "active", kInactive = "inactive";
    static constexpr std::array kValues{kActive, kInactive};
    static constexpr std::string_view kDefault = kActive;
};

// The account list's status filter: every account status, and "locked",
// which the list page offers too (no stored account has it, so it finds none).
struct AdminStatusFilter : TextEnum<AdminStatusFilter> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kLocked = "locked";
    static constexpr std::array kValues{AdminStatus::kActive, AdminStatus::kInactive, kLocked};
    static constexpr std::string_view kDefault = "";
};

struct EmployeeStatus : TextEnum<EmployeeStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kActive = "active", kInactive = "inactive";
    static constexpr std::array kValues{kActive, kInactive};
    static constexpr std::string_view kDefault = kActive;
    static constexpr std::array kNames{"在职"sv, "离职"sv};
};

struct Gender : TextEnum<Gender> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kMale = "male", kFemale = "female", kSecret = "secret";
    static constexpr std::array kValues{kMale, kFemale, kSecret};
    static constexpr std::string_view kDefault = kSecret;
    static constexpr std::array kNames{"男"sv, "女"sv, "保密"sv};
};

// How a payment outside the member's balance was made. The empty text counts
// as cash.
struct PayChannel : TextEnum<PayChannel> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kCash = "cash", kWechat = "wechat", kAlipay = "alipay", kBank = "bank";
    static constexpr std::array kValues{kCash, kWechat, kAlipay, kBank};
    static constexpr std::string_view kDefault = kCash;
    static constexpr std::array kNames{"现金"sv, "微信"sv, "支付宝"sv, "银行卡"sv};

    // "cash" for the empty text, every other text unchanged.
    PayChannel Normalize() const;
    // Whether the normalised text is a channel (so the empty text is valid).
    bool Valid() const;
    // The channel's Chinese name; "现金" for the empty text and for any text
    // that is no channel.
    std::string_view Label() const;
    // The label followed by "支付" ("现金支付").
    std::string PaymentLabel() const;
};

struct BillStatus : TextEnum<BillStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNormal = "normal", kCanceled = "canceled", kRefund = "refund";
    static constexpr std::array kValues{kNormal, kCanceled, kRefund};
    static constexpr std::string_view kDefault = kNormal;
    static constexpr std::array kNames{"正常"sv, "撤单"sv, "已退款"sv};
};

// Where a bill's amount is rounded down to: the fen, the jiao (10 fen), the
// yuan (100 fen) or ten yuan (1000 fen). Listed from the coarsest, as the
// till offers them.
struct RoundingType : TextEnum<RoundingType> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kFen = "fen", kJiao = "jiao", kYuan = "yuan", kTen = "ten";
    static constexpr std::array kValues{kTen, kYuan, kJiao, kFen};
    static constexpr std::string_view kDefault = kFen;
};

struct PriceType : TextEnum<PriceType> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNormal = "normal", kMember = "member", kTimed = "timed";
    static constexpr std::array kValues{kNormal, kMember, kTimed};
    static constexpr std::string_view kDefault = "";
    static constexpr std::array kNames{"散客价"sv, "会员价"sv, "计时服务费"sv};
};

// The origin of a bill line: an ordinary consume item (the empty text) or a
// settled timed service.
struct BillItemSource : TextEnum<BillItemSource> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kOrdinary = "", kTimedService = "timed_service";
    static constexpr std::array kValues{kOrdinary, kTimedService};
    static constexpr std::string_view kDefault = kOrdinary;
};

struct RechargeStatus : TextEnum<RechargeStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNormal = "normal", kCanceled = "canceled";
    static constexpr std::array kValues{kNormal, kCanceled};
    static constexpr std::string_view kDefault = kNormal;
    static constexpr std::array kNames{"正常"sv, "已撤销"sv};
};

struct RefundStatus : TextEnum<RefundStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNormal = "normal";
    static constexpr std::array kValues{kNormal};
    static constexpr std::string_view kDefault = kNormal;
};

struct GiftGrantStatus : TextEnum<GiftGrantStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNormal = "normal", kCanceled = "canceled";
    static constexpr std::array kValues{kNormal, kCanceled};
    static constexpr std::string_view kDefault = kNormal;
};

// The kind of a money movement in the trade ledger.
struct TradeAction : TextEnum<TradeAction> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kRecharge = "recharge", kRechargeCancel = "recharge_cancel",
                                      kConsume = "consume", kConsumeCancel = "consume_cancel",
                                      kRefund = "refund", kWithdrawal = "withdrawal",
                                      kTimesCardOpen = "times_card_open",
                                      kTimesCardConsume = "times_card_consume";
    static constexpr std::array kValues{kRecharge, kRechargeCancel, kConsume,       kConsumeCancel,
                                        kRefund,   kWithdrawal,     kTimesCardOpen, kTimesCardConsume};
    static constexpr std::string_view kDefault = "";
    static constexpr std::array kNames{"充值"sv, "撤销充值"sv, "消费"sv,       "账单撤单"sv,
                                       "退款"sv, "提现"sv,     "计次卡开卡"sv, "计次卡消费"sv};

    // Whether the movement undoes an earlier one (refund, bill cancel,
    // recharge cancel).
    bool IsReversal() const {
        return *this == kRefund || *this == kConsumeCancel || *this == kRechargeCancel;
    }
};

// The parts of a money movement the home page's feed names beside its
// amount; never stored.
struct DashboardFeedSegmentKind : TextEnum<DashboardFeedSegmentKind> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kBalance = "balance", kCash = "cash", kGift = "gift", kCard = "card",
                                      kTimesCard = "timesCard", kTimes = "times";
    static constexpr std::array kValues{kBalance, kCash, kGift, kCard, kTimesCard, kTimes};
    static constexpr std::string_view kDefault = "";
};

// The bands of the members' balances, by upper bound: "zero" is 0 or
// below, "over5000" what is left; never stored.
struct BalanceBucket : TextEnum<BalanceBucket> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kZero = "zero", kUnder100 = "under100", k100To500 = "100to500",
                                      k500To1000 = "500to1000", k1000To5000 = "1000to5000",
                                      kOver5000 = "over5000";
    static constexpr std::array kValues{kZero, kUnder100, k100To500, k500To1000, k1000To5000, kOver5000};
    static constexpr std::string_view kDefault = "";
};

struct PointType : TextEnum<PointType> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kAward = "award", kAwardRevoke = "award_revoke", kDeduct = "deduct",
                                      kManualAdd = "manual_add";
    static constexpr std::array kValues{kAward, kAwardRevoke, kDeduct, kManualAdd};
    static constexpr std::string_view kDefault = "";
    static constexpr std::array kNames{"充值发放"sv, "撤销发放"sv, "手动扣除"sv, "手动添加"sv};
};

// Validity tiers of a count card; "day15" and "halfMonth" are older tiers
// that stored cards and requests may still carry.
struct TimesCardDuration : TextEnum<TimesCardDuration> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kDay1 = "day1", kDay3 = "day3", kDay7 = "day7", kDay15 = "day15",
                                      kHalfMonth = "halfMonth", kMonth = "month", kQuarter = "quarter",
                                      kYear = "year", kCustom = "custom", kPermanent = "permanent";
    static constexpr std::array kValues{kDay1,  kDay3,    kDay7, kDay15,  kHalfMonth,
                                        kMonth, kQuarter, kYear, kCustom, kPermanent};
    static constexpr std::string_view kDefault = "";
};

// Worked out per day from a card; never stored.
struct TimesCardStatus : TextEnum<TimesCardStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kPending = "pending", kActive = "active", kExpired = "expired",
                                      kExhausted = "exhausted", kVoided = "voided";
    static constexpr std::array kValues{kPending, kActive, kExpired, kExhausted, kVoided};
    static constexpr std::string_view kDefault = "";
    static constexpr std::array kNames{"未生效"sv, "生效中"sv, "已过期"sv, "次数已用完"sv, ""sv};
};

// Why a card cannot be used for a given use (the empty text: it can); never stored.
struct TimesCardUnusableReason : TextEnum<TimesCardUnusableReason> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kUsable = "", kPending = "pending", kExpired = "expired",
                                      kItemScope = "itemScope", kTotalExhausted = "totalExhausted",
                                      kDailyLimit = "dailyLimit";
    static constexpr std::array kValues{kUsable,    kPending,        kExpired,
                                        kItemScope, kTotalExhausted, kDailyLimit};
    static constexpr std::string_view kDefault = kUsable;
};

// Why the till opened with a count card leaves the item to the operator (the
// empty text: it does not, the card's item is in the cart): the card covers
// every item, none of its items can be used, or today's uses are spent;
// never stored.
struct TimesCardCheckoutReason : TextEnum<TimesCardCheckoutReason> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kItemChosen = "", kAllItems = "all_items",
                                      kNoUsableItem = "no_usable_item", kDailyLimit = "daily_limit";
    static constexpr std::array kValues{kItemChosen, kAllItems, kNoUsableItem, kDailyLimit};
    static constexpr std::string_view kDefault = kItemChosen;
};

// How an item a count card template covers stands in the catalogue now:
// switched off, or deleted; never stored.
struct TimesCardTemplateItemStatus : TextEnum<TimesCardTemplateItemStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kOK = "ok", kDisabled = "disabled", kMissing = "missing";
    static constexpr std::array kValues{kOK, kDisabled, kMissing};
    static constexpr std::string_view kDefault = kOK;
};

struct TimedServiceStatus : TextEnum<TimedServiceStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kRunning = "running", kPaused = "paused", kEnded = "ended";
    static constexpr std::array kValues{kRunning, kPaused, kEnded};
    static constexpr std::string_view kDefault = kRunning;
    static constexpr std::array kNames{"进行中"sv, "已暂停"sv, "已结束"sv};
};

struct TimedSettleStatus : TextEnum<TimedSettleStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kUnsettled = "unsettled", kSettled = "settled";
    static constexpr std::array kValues{kUnsettled, kSettled};
    static constexpr std::string_view kDefault = kUnsettled;
    static constexpr std::array kNames{"未结算"sv, "已结算"sv};
};

// How a started billing unit is charged: dropped (floor) or charged whole (ceil).
// `Valid` is true for exactly "floor" and "ceil".
struct TimedBillingRule : TextEnum<TimedBillingRule> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kFloor = "floor", kCeil = "ceil";
    static constexpr std::array kValues{kFloor, kCeil};
    static constexpr std::string_view kDefault = kFloor;
    static constexpr std::array kNames{"不足一单位向下取整"sv, "向上取整"sv};
};

struct CommissionPresetType : TextEnum<CommissionPresetType> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kFixed = "fixed", kRatio = "ratio";
    static constexpr std::array kValues{kFixed, kRatio};
    static constexpr std::string_view kDefault = "";
};

struct CommissionMode : TextEnum<CommissionMode> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kRatio = "ratio", kFixed = "fixed", kNone = "none";
    static constexpr std::array kValues{kRatio, kFixed, kNone};
    static constexpr std::string_view kDefault = "";
};

struct CommissionPerformanceMode : TextEnum<CommissionPerformanceMode> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kActual = "actual", kSpecified = "specified";
    static constexpr std::array kValues{kActual, kSpecified};
    static constexpr std::string_view kDefault = "";
};

// The page that opens the commission window of a sale being entered.
struct CheckoutCommissionScene : TextEnum<CheckoutCommissionScene> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kCheckout = "checkout", kRecharge = "recharge", kTimesCard = "times-card",
                                      kTimesCardConsume = "times-card-consume";
    static constexpr std::array kValues{kCheckout, kRecharge, kTimesCard, kTimesCardConsume};
    static constexpr std::string_view kDefault = "";
};

// How far a trade's commission has been entered: no commission row yet,
// a row that says no commission, or a commission set by ratio or amount.
struct CommissionEntryStatus : TextEnum<CommissionEntryStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kUnset = "unset", kNone = "none", kSet = "set";
    static constexpr std::array kValues{kUnset, kNone, kSet};
    static constexpr std::string_view kDefault = "";
};

struct NotificationType : TextEnum<NotificationType> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kTimesCardExpiring = "times_card_expiring",
                                      kUpdateAvailable = "update_available";
    static constexpr std::array kValues{kTimesCardExpiring, kUpdateAvailable};
    static constexpr std::string_view kDefault = "";
};

struct NotificationTargetType : TextEnum<NotificationTargetType> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNone = "none", kTimesCard = "times_card";
    static constexpr std::array kValues{kNone, kTimesCard};
    static constexpr std::string_view kDefault = kNone;
};

// Actions a message offers; never stored.
struct NotificationActionKey : TextEnum<NotificationActionKey> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kOpenMember = "open_member", kOpenTimesCard = "open_times_card",
                                      kOpenUpdater = "open_updater";
    static constexpr std::array kValues{kOpenMember, kOpenTimesCard, kOpenUpdater};
    static constexpr std::string_view kDefault = "";
};

struct PendingOrderStatus : TextEnum<PendingOrderStatus> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kPending = "pending", kCompleted = "completed", kCanceled = "canceled";
    static constexpr std::array kValues{kPending, kCompleted, kCanceled};
    static constexpr std::string_view kDefault = kPending;
};

struct PendingOrderMode : TextEnum<PendingOrderMode> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kItems = "items", kAmount = "amount";
    static constexpr std::array kValues{kItems, kAmount};
    static constexpr std::string_view kDefault = kItems;
};

// Settings enumerations, stored in "config.yaml".

struct CheckoutShortcut : TextEnum<CheckoutShortcut> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kCtrlEnter = "ctrl+enter", kEnter = "enter";
    static constexpr std::array kValues{kCtrlEnter, kEnter};
    static constexpr std::string_view kDefault = kCtrlEnter;
};

struct UILayoutMode : TextEnum<UILayoutMode> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kTop = "top", kMix = "mix", kMixSub = "mixSub";
    static constexpr std::array kValues{kTop, kMix, kMixSub};
    static constexpr std::string_view kDefault = kTop;
};

struct PosLayout : TextEnum<PosLayout> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kStandard = "standard", kClassic = "classic";
    static constexpr std::array kValues{kStandard, kClassic};
    static constexpr std::string_view kDefault = kStandard;
};

struct WechatOpenTarget : TextEnum<WechatOpenTarget> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kPos = "pos", kMemberDetail = "memberDetail", kRecharge = "recharge",
                                      kNone = "none";
    static constexpr std::array kValues{kPos, kMemberDetail, kRecharge, kNone};
    static constexpr std::string_view kDefault = kPos;
};

// Why the WeChat client could not be opened, as far as the pages tell it apart.
struct WechatOpenErrorKind : TextEnum<WechatOpenErrorKind> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kNotInstalled = "notInstalled";
    static constexpr std::array kValues{kNotInstalled};
    static constexpr std::string_view kDefault = "";
};

}  // namespace tellam::model
