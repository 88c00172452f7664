/*
 * Plain records that carry the figures tools' arguments in and their results out. Each has a
 * constexpr Schema() that ties every member to its JSON key, its rule and the description a client
 * reads, so a member and its line there must change together. The small records come first because
 * the larger answers hold them as members or lists. Amounts are whole cents, and dates travel as
 * YYYY-MM-DD text with both ends of a period included.
 */
#pragma once

// The inputs and answers of the business figures tools (system information,
// the business summary, the item ranking and one member's summary), declared
// once: the declarations give the tools' schemas and their JSON.
//
// Two measures of money stay apart and are never added: the cash measure of
// the trade ledger (a recharge is income on its day, paying from a balance
// moves no cash) and the consume measure of the bills (paid amount plus card
// and gift deductions).

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::infra::connector {

// Shared by the three inputs that take a period, so the tools cannot come to describe the same
// dates differently.
inline constexpr std::string_view kSummaryStartText = "统计开始日期 YYYY-MM-DD（含当天）；与 endDate 都不传表示今天";
inline constexpr std::string_view kSummaryEndText = "统计结束日期 YYYY-MM-DD（含当天）；不传表示今天";

// Takes no arguments, yet is declared as a record so the tool has an input schema like the others.
struct GetSystemInfoInput {
    static constexpr auto Schema() { return validator::Record<GetSystemInfoInput>("GetSystemInfoInput"); }
};

struct GetBusinessSummaryInput {
    // Empty stands for not given. With both dates empty the period is today alone, and an end
    // without a value is today.
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = GetBusinessSummaryInput;
        namespace v = validator;
        // The third text of each line is the key the client sends; changing it breaks callers,
        // while the first names the member on the C++ side.
        return v::Record<R>("GetBusinessSummaryInput",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty", kSummaryStartText),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty", kSummaryEndText));
    }
};

struct GetItemSalesStatsInput {
    std::string StartDate;
    std::string EndDate;
    // 0 stands for not given and lies outside the range of 1 to 50 the client is told, so it
    // cannot be mistaken for a wish. The description promises 20 in that case.
    int64_t Limit = 0;

    static constexpr auto Schema() {
        using R = GetItemSalesStatsInput;
        namespace v = validator;
        return v::Record<R>("GetItemSalesStatsInput",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty", kSummaryStartText),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty", kSummaryEndText),
                            v::Field("Limit", &R::Limit, "limit", "omitempty", "返回前多少名，1-50；默认 20"));
    }
};

struct GetMemberPeriodSummaryInput {
    // The one argument here without omitempty, and its description calls it required. IDs are
    // positive, so the default 0 names no member.
    uint64_t MemberID = 0;
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = GetMemberPeriodSummaryInput;
        namespace v = validator;
        return v::Record<R>(
            "GetMemberPeriodSummaryInput",
            v::Field("MemberID", &R::MemberID, "memberId", "", "必填。会员 ID（正整数）；可先用 search_members 查得"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty", kSummaryStartText),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty", kSummaryEndText));
    }
};

struct AppInfoOutput {
    std::string Name;
    // Text, since a version of the form 1.5.14 has three parts and is no number.
    std::string Version;
    std::string Platform;
    bool Debug = false;

    static constexpr auto Schema() {
        using R = AppInfoOutput;
        namespace v = validator;
        return v::Record<R>("AppInfoOutput", v::Field("Name", &R::Name, "name", "", "软件名称"),
                            v::Field("Version", &R::Version, "version", "", "软件版本号，形如 1.5.14"),
                            v::Field("Platform", &R::Platform, "platform", "", "运行平台，取 windows、darwin 或 linux"),
                            v::Field("Debug", &R::Debug, "debug", "", "是否为调试构建；正常安装的正式版为 false"));
    }
};

// A detail that was not filled in is an empty string, so a client finds every key present and need
// not handle null.
struct StoreOutput {
    std::string Name;
    std::string Address;
    std::string Phone;
    std::string Remark;

    static constexpr auto Schema() {
        using R = StoreOutput;
        namespace v = validator;
        return v::Record<R>("StoreOutput", v::Field("Name", &R::Name, "name", "", "门店名称"),
                            v::Field("Address", &R::Address, "address", "", "门店地址；未设置时为空字符串"),
                            v::Field("Phone", &R::Phone, "phone", "", "门店联系电话；未设置时为空字符串"),
                            v::Field("Remark", &R::Remark, "remark", "", "门店简介/备注；未设置时为空字符串"));
    }
};

// The software and the shop each have a name, so they are kept in two nested objects where the two
// "name" keys cannot clash.
struct SystemInfoOutput {
    AppInfoOutput App;
    StoreOutput Store;

    static constexpr auto Schema() {
        using R = SystemInfoOutput;
        namespace v = validator;
        return v::Record<R>("SystemInfoOutput",
                            v::Field("App", &R::App, "app", "", "软件本身的信息（名称、版本、运行平台）"),
                            v::Field("Store", &R::Store, "store", "", "当前门店档案"));
    }
};

// One row per trade type. The sum is signed from the shop's side: 5000 in and 2000 out under one
// type give 3000 with a count of 2.
struct TradeActionSumOutput {
    std::string Type;
    int64_t CashDeltaCents = 0;
    // Counts ledger rows, whatever they moved, so a type can show a count above 0 next to a sum of
    // 0.
    int64_t Count = 0;

    static constexpr auto Schema() {
        using R = TradeActionSumOutput;
        namespace v = validator;
        return v::Record<R>(
            "TradeActionSumOutput", v::Field("Type", &R::Type, "type", "", "交易类型，取值见 list_trades 的类型说明"),
            v::Field("CashDeltaCents", &R::CashDeltaCents, "cashDeltaCents", "",
                     "该类型商家现金变动合计，单位：分；正数收入、负数支出"),
            v::Field("Count", &R::Count, "count", "", "该类型流水笔数"));
    }
};

// The same figures split further by how the money was paid. A type has a row for each channel it
// used: 3000 in cash and 2000 by bank card are two rows, not one of 5000.
struct TradeActionChannelSumOutput {
    std::string Type;
    // A fixed code such as "cash" or "bank", not a label to show; the description lists the codes
    // with their meaning.
    std::string PayChannel;
    int64_t CashDeltaCents = 0;
    int64_t Count = 0;

    static constexpr auto Schema() {
        using R = TradeActionChannelSumOutput;
        namespace v = validator;
        return v::Record<R>(
            "TradeActionChannelSumOutput",
            v::Field("Type", &R::Type, "type", "", "交易类型，取值见 list_trades 的类型说明"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "",
                     "收款方式：cash 现金；wechat 微信；alipay 支付宝；bank 银行卡"),
            v::Field("CashDeltaCents", &R::CashDeltaCents, "cashDeltaCents", "",
                     "该类型该渠道的现金变动合计，单位：分；正数收入、负数支出"),
            v::Field("Count", &R::Count, "count", "", "该类型该渠道的流水笔数"));
    }
};

// A net figure, so 0 can mean a day without trades as well as one whose income and expense cancel
// out. The count of trades is not given here.
struct DailyCashOutput {
    std::string Date;
    int64_t CashDeltaCents = 0;

    static constexpr auto Schema() {
        using R = DailyCashOutput;
        namespace v = validator;
        return v::Record<R>("DailyCashOutput", v::Field("Date", &R::Date, "date", "", "本地日期 YYYY-MM-DD"),
                            v::Field("CashDeltaCents", &R::CashDeltaCents, "cashDeltaCents", "",
                                     "当日商家现金净额，单位：分；可负；无流水日为 0"));
    }
};

// Falls into two parts that must not be added together: the cash fields come from the trade
// ledger, the bill fields from the bills. Recharges, withdrawals and new members follow with their
// own counts.
struct BusinessSummaryOutput {
    // The dates are named in the answer as well, so a client that sent none can see which period
    // the figures cover.
    std::string StartDate;
    std::string EndDate;
    // Both lists split the same cash in different ways, so adding one to the other counts it
    // twice.
    std::vector<TradeActionSumOutput> CashByAction;
    std::vector<TradeActionChannelSumOutput> CashByChannel;
    int64_t CashIncomeCents = 0;
    // Zero or negative, as the sign is part of the value.
    int64_t CashExpenseCents = 0;
    // Income plus expense, not minus: 120000 and -30000 give 90000, while subtracting would give
    // 150000.
    int64_t CashNetCents = 0;
    // One entry for each day of the period in date order, days without trades included, so a week
    // gives seven entries and a chart has no gaps.
    std::vector<DailyCashOutput> DailyCash;
    // Canceled and refunded bills are left out and counted further down.
    int64_t BillCount = 0;
    // Already contained in BillCount, so the two are not to be added.
    int64_t CardBillCount = 0;
    // The sum of the four parts that follow: 3000 in cash, 5000 from the balance, 2000 by card and
    // 1000 as a gift make 11000.
    int64_t ConsumeAmountCents = 0;
    // Not the same as CashIncomeCents. A recharge of 50000 paid in cash raises the income by 50000
    // but adds nothing here, as it is no bill.
    int64_t CashPayCents = 0;
    // Spent from money paid in earlier, so it is consumption today but no cash today.
    int64_t BalancePayCents = 0;
    int64_t CardDeductCents = 0;
    int64_t GiftDeductCents = 0;
    // A number of bills, although it stands among the amounts. A bill paid partly from the balance
    // and partly in cash counts as well.
    int64_t BalancePayBills = 0;
    int64_t CanceledBillCount = 0;
    // What had been paid before the cancellation, so the bill's former value is still visible
    // although it no longer counts in ConsumeAmountCents.
    int64_t CanceledBillAmountCents = 0;
    int64_t RefundBillCount = 0;
    // What went back to the balance plus what went back in cash: 2000 and 1000 give 3000, although
    // only 1000 left the till.
    int64_t RefundAmountCents = 0;
    int64_t RechargeCount = 0;
    int64_t RechargeAmountCents = 0;
    // Kept apart from the amount paid in. A recharge of 500 with a gift of 60 adds 50000 to
    // RechargeAmountCents and 6000 here, so the balance gained is the sum of both.
    int64_t GiftAmountCents = 0;
    int64_t CanceledRechargeCount = 0;
    // The recharged amount alone; its description does not include the gift.
    int64_t CanceledRechargeAmountCents = 0;
    int64_t WithdrawalCount = 0;
    // What the member's balance lost, while WithdrawalCashCents is what was handed out. The two
    // are separate figures and need not be equal.
    int64_t WithdrawalDeductCents = 0;
    int64_t WithdrawalCashCents = 0;
    int64_t NewMembers = 0;

    static constexpr auto Schema() {
        using R = BusinessSummaryOutput;
        namespace v = validator;
        // The descriptions are the only explanation a client gets, so a change in what a figure
        // covers belongs in its text too. A member without a line here would appear neither in the
        // schema nor in the JSON.
        return v::Record<R>(
            "BusinessSummaryOutput",
            v::Field("StartDate", &R::StartDate, "startDate", "", "统计开始日期 YYYY-MM-DD（含当天）"),
            v::Field("EndDate", &R::EndDate, "endDate", "", "统计结束日期 YYYY-MM-DD（含当天）"),
            v::Field("CashByAction", &R::CashByAction, "cashByAction", "",
                     "按交易类型的商家现金变动与笔数；无流水时为空数组"),
            v::Field("CashByChannel", &R::CashByChannel, "cashByChannel", "",
                     "按交易类型×收款方式的现金变动与笔数；无流水时为空数组"),
            v::Field("CashIncomeCents", &R::CashIncomeCents, "cashIncomeCents", "", "区间内商家现金收入合计，单位：分"),
            v::Field("CashExpenseCents", &R::CashExpenseCents, "cashExpenseCents", "",
                     "区间内商家现金支出合计，单位：分；为负值"),
            v::Field("CashNetCents", &R::CashNetCents, "cashNetCents", "", "区间内商家现金净额，单位：分；等于收入加支出"),
            v::Field("DailyCash", &R::DailyCash, "dailyCash", "",
                     "按本地自然日的现金净额（无流水日补 0），按日期升序"),
            v::Field("BillCount", &R::BillCount, "billCount", "", "正常账单笔数（含用卡结账）；撤单与退款不计"),
            v::Field("CardBillCount", &R::CardBillCount, "cardBillCount", "", "其中用计次卡结账的笔数"),
            v::Field("ConsumeAmountCents", &R::ConsumeAmountCents, "consumeAmountCents", "",
                     "消费额，单位：分；等于现金支付 + 余额支付 + 用卡抵扣 + 赠送抵扣"),
            v::Field("CashPayCents", &R::CashPayCents, "cashPayCents", "", "账单现金支付合计，单位：分"),
            v::Field("BalancePayCents", &R::BalancePayCents, "balancePayCents", "", "账单余额支付合计，单位：分"),
            v::Field("CardDeductCents", &R::CardDeductCents, "cardDeductCents", "", "会员卡抵扣合计，单位：分"),
            v::Field("GiftDeductCents", &R::GiftDeductCents, "giftDeductCents", "", "赠送服务项目抵扣合计，单位：分"),
            v::Field("BalancePayBills", &R::BalancePayBills, "balancePayBills", "", "含余额支付的账单笔数"),
            v::Field("CanceledBillCount", &R::CanceledBillCount, "canceledBillCount", "", "撤单笔数"),
            v::Field("CanceledBillAmountCents", &R::CanceledBillAmountCents, "canceledBillAmountCents", "",
                     "撤单账单撤销前的原实付合计，单位：分"),
            v::Field("RefundBillCount", &R::RefundBillCount, "refundBillCount", "", "退款笔数"),
            v::Field("RefundAmountCents", &R::RefundAmountCents, "refundAmountCents", "",
                     "退款金额合计（退回余额加退回现金），单位：分"),
            v::Field("RechargeCount", &R::RechargeCount, "rechargeCount", "", "正常充值笔数"),
            v::Field("RechargeAmountCents", &R::RechargeAmountCents, "rechargeAmountCents", "", "充值金额合计，单位：分"),
            v::Field("GiftAmountCents", &R::GiftAmountCents, "giftAmountCents", "", "充值赠送金额合计，单位：分"),
            v::Field("CanceledRechargeCount", &R::CanceledRechargeCount, "canceledRechargeCount", "", "撤销充值笔数"),
            v::Field("CanceledRechargeAmountCents", &R::CanceledRechargeAmountCents, "canceledRechargeAmountCents", "",
                     "撤销充值的原充值金额合计，单位：分"),
            v::Field("WithdrawalCount", &R::WithdrawalCount, "withdrawalCount", "", "提现笔数"),
            v::Field("WithdrawalDeductCents", &R::WithdrawalDeductCents, "withdrawalDeductCents", "",
                     "提现扣减会员余额合计，单位：分"),
            v::Field("WithdrawalCashCents", &R::WithdrawalCashCents, "withdrawalCashCents", "",
                     "提现实际返还现金合计，单位：分"),
            v::Field("NewMembers", &R::NewMembers, "newMembers", "", "区间内新增会员数"));
    }
};

// One member's figures: those of the whole shop's summary restricted to the
// member's rows, without the daily cash, the new members and the count of
// bills paid from the balance.
struct MemberPeriodSummaryOutput {
    // The nickname and phone come with the ID so the reader of the answer can tell whose figures
    // these are without a second call.
    uint64_t MemberID = 0;
    std::string MemberNickname;
    std::string MemberPhone;
    std::string StartDate;
    std::string EndDate;
    std::vector<TradeActionSumOutput> CashByAction;
    std::vector<TradeActionChannelSumOutput> CashByChannel;
    // Cash received from this member only; the expense below is what was paid out to them and is
    // negative here too.
    int64_t CashIncomeCents = 0;
    int64_t CashExpenseCents = 0;
    // Can be below 0 for a single member, for instance when a withdrawal falls in the period and
    // the recharge behind it was earlier.
    int64_t CashNetCents = 0;
    int64_t BillCount = 0;
    int64_t CardBillCount = 0;
    // Made up of the same four parts as the shop's figure, so it too includes what was paid from
    // the balance or deducted and is no cash figure.
    int64_t ConsumeAmountCents = 0;
    int64_t CashPayCents = 0;
    int64_t BalancePayCents = 0;
    int64_t CardDeductCents = 0;
    int64_t GiftDeductCents = 0;
    int64_t CanceledBillCount = 0;
    int64_t CanceledBillAmountCents = 0;
    int64_t RefundBillCount = 0;
    // A total only: this description does not split it into balance and cash.
    int64_t RefundAmountCents = 0;
    int64_t RechargeCount = 0;
    int64_t RechargeAmountCents = 0;
    int64_t GiftAmountCents = 0;
    int64_t CanceledRechargeCount = 0;
    int64_t CanceledRechargeAmountCents = 0;
    int64_t WithdrawalCount = 0;
    int64_t WithdrawalDeductCents = 0;
    int64_t WithdrawalCashCents = 0;

    static constexpr auto Schema() {
        using R = MemberPeriodSummaryOutput;
        namespace v = validator;
        // The keys equal those of the shop's summary where the figure is the same, so a client can
        // set a member's value beside the shop's. Keep them alike when one is renamed.
        return v::Record<R>(
            "MemberPeriodSummaryOutput", v::Field("MemberID", &R::MemberID, "memberId", "", "会员 ID"),
            v::Field("MemberNickname", &R::MemberNickname, "memberNickname", "", "会员昵称"),
            v::Field("MemberPhone", &R::MemberPhone, "memberPhone", "", "会员手机号"),
            v::Field("StartDate", &R::StartDate, "startDate", "", "统计开始日期 YYYY-MM-DD（含当天）"),
            v::Field("EndDate", &R::EndDate, "endDate", "", "统计结束日期 YYYY-MM-DD（含当天）"),
            v::Field("CashByAction", &R::CashByAction, "cashByAction", "", "按交易类型的现金变动与笔数；无流水时为空数组"),
            v::Field("CashByChannel", &R::CashByChannel, "cashByChannel", "",
                     "按交易类型×收款方式的现金变动与笔数；无流水时为空数组"),
            v::Field("CashIncomeCents", &R::CashIncomeCents, "cashIncomeCents", "",
                     "区间内商家从该会员收到的现金合计，单位：分"),
            v::Field("CashExpenseCents", &R::CashExpenseCents, "cashExpenseCents", "",
                     "区间内商家向该会员支出的现金合计，单位：分；为负值"),
            v::Field("CashNetCents", &R::CashNetCents, "cashNetCents", "", "区间内现金净额，单位：分"),
            v::Field("BillCount", &R::BillCount, "billCount", "", "正常账单笔数（含用卡结账）"),
            v::Field("CardBillCount", &R::CardBillCount, "cardBillCount", "", "其中用会员卡结账的笔数"),
            v::Field("ConsumeAmountCents", &R::ConsumeAmountCents, "consumeAmountCents", "",
                     "消费额，单位：分；等于现金支付 + 余额支付 + 用卡抵扣 + 赠送抵扣"),
            v::Field("CashPayCents", &R::CashPayCents, "cashPayCents", "", "账单现金支付合计，单位：分"),
            v::Field("BalancePayCents", &R::BalancePayCents, "balancePayCents", "", "账单余额支付合计，单位：分"),
            v::Field("CardDeductCents", &R::CardDeductCents, "cardDeductCents", "", "会员卡抵扣合计，单位：分"),
            v::Field("GiftDeductCents", &R::GiftDeductCents, "giftDeductCents", "", "赠送服务项目抵扣合计，单位：分"),
            v::Field("CanceledBillCount", &R::CanceledBillCount, "canceledBillCount", "", "撤单笔数"),
            v::Field("CanceledBillAmountCents", &R::CanceledBillAmountCents, "canceledBillAmountCents", "",
                     "撤单账单撤销前的原实付合计，单位：分"),
            v::Field("RefundBillCount", &R::RefundBillCount, "refundBillCount", "", "退款笔数"),
            v::Field("RefundAmountCents", &R::RefundAmountCents, "refundAmountCents", "", "退款金额合计，单位：分"),
            v::Field("RechargeCount", &R::RechargeCount, "rechargeCount", "", "正常充值笔数"),
            v::Field("RechargeAmountCents", &R::RechargeAmountCents, "rechargeAmountCents", "", "充值金额合计，单位：分"),
            v::Field("GiftAmountCents", &R::GiftAmountCents, "giftAmountCents", "", "充值赠送金额合计，单位：分"),
            v::Field("CanceledRechargeCount", &R::CanceledRechargeCount, "canceledRechargeCount", "", "撤销充值笔数"),
            v::Field("CanceledRechargeAmountCents", &R::CanceledRechargeAmountCents, "canceledRechargeAmountCents", "",
                     "撤销充值的原充值金额合计，单位：分"),
            v::Field("WithdrawalCount", &R::WithdrawalCount, "withdrawalCount", "", "提现笔数"),
            v::Field("WithdrawalDeductCents", &R::WithdrawalDeductCents, "withdrawalDeductCents", "",
                     "提现扣减余额合计，单位：分"),
            v::Field("WithdrawalCashCents", &R::WithdrawalCashCents, "withdrawalCashCents", "",
                     "提现实际返还现金合计，单位：分"));
    }
};

// One item's place in the ranking, measured by list price and not by what was paid.
struct ItemSalesRowOutput {
    // The name as it stood when the order was made, so it can differ from the name the catalogue
    // shows now.
    std::string ItemName;
    // For a visit card the uses taken count as the quantity, so the number can grow without any
    // money being paid.
    int64_t Quantity = 0;
    // Unit price times quantity before any deduction: 2 at 3000 give 6000 even if a card covered
    // them. The column therefore need not add up to what was paid.
    int64_t AmountCents = 0;
    // A bill with two different items counts in the row of each, so the sum over the rows can
    // exceed the number of bills.
    int64_t BillCount = 0;
    // Customers without a membership are left out, so 0 is possible for an item that sold. A
    // member who bought several items counts in each of their rows.
    int64_t MemberCount = 0;

    static constexpr auto Schema() {
        using R = ItemSalesRowOutput;
        namespace v = validator;
        return v::Record<R>(
            "ItemSalesRowOutput", v::Field("ItemName", &R::ItemName, "itemName", "", "项目名称（下单时刻的快照名称）"),
            v::Field("Quantity", &R::Quantity, "quantity", "", "售出数量合计；计次卡核销时记本次使用次数"),
            v::Field("AmountCents", &R::AmountCents, "amountCents", "", "原价金额合计（单价乘数量），单位：分"),
            v::Field("BillCount", &R::BillCount, "billCount", "", "涉及账单数"),
            v::Field("MemberCount", &R::MemberCount, "memberCount", "", "涉及会员数（散客不计入）"));
    }
};

struct ItemSalesStatsOutput {
    std::string StartDate;
    std::string EndDate;
    // The position in the list is the rank, highest amount first, as the rows have no field for
    // it. The limit of the request can cut the list short, so its sum is not the shop's total.
    std::vector<ItemSalesRowOutput> Items;

    static constexpr auto Schema() {
        using R = ItemSalesStatsOutput;
        namespace v = validator;
        return v::Record<R>("ItemSalesStatsOutput",
                            v::Field("StartDate", &R::StartDate, "startDate", "", "统计开始日期 YYYY-MM-DD"),
                            v::Field("EndDate", &R::EndDate, "endDate", "", "统计结束日期 YYYY-MM-DD"),
                            v::Field("Items", &R::Items, "items", "", "按金额降序的项目排行；无数据时为空数组"));
    }
};

}  // namespace tellam::infra::connector
