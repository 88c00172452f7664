#pragma once

#include "base/error.h"
#include "infra/connector/tool.h"

// The ledger tools: a member's bills, recharges and trades, and the whole
// shop's bills, recharges, trades and withdrawals, a page at a time.
namespace tellam::infra::connector {

inline const Error ErrBillStatusUnsupported = Error::New("账单状态不支持：可用 normal、canceled、refund");
inline const Error ErrRechargeStatusUnsupported = Error::New("充值状态不支持：可用 normal、canceled");
inline const Error ErrTradeTypeUnsupported = Error::New(
    "交易类型不支持：可用 recharge、recharge_cancel、consume、consume_cancel、refund、withdrawal、card_open、"
    "times_card_open、times_card_consume");

// The failure texts of the four ledgers' reads.
inline constexpr std::string_view kBillsFailure = "读取消费账单失败，请稍后重试";
inline constexpr std::string_view kRechargesFailure = "读取充值记录失败，请稍后重试";
inline constexpr std::string_view kTradesFailure = "读取交易流水失败，请稍后重试";
inline constexpr std::string_view kWithdrawalsFailure = "读取提现记录失败，请稍后重试";

Tool ListMemberBillsTool();
Tool ListMemberRechargesTool();
Tool ListMemberTradesTool();
Tool ListBillsTool();
Tool ListRechargesTool();
Tool ListTradesTool();
Tool ListWithdrawalsTool();

}  // namespace tellam::infra::connector
