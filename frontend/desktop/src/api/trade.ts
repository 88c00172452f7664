import type { TradeListRequest, TradeListResponse, TradeResponse } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { TradeListRequest } from "@tellam/api-types";
export type Trade = TradeResponse;
export type TradeType =
  | "recharge"
  | "recharge_cancel"
  | "consume"
  | "consume_cancel"
  | "refund"
  | "withdrawal"
  | "times_card_open"
  | "times_card_consume";

export const tradeTypeLabels: Record<TradeType, string> = {
  recharge: "充值",
  recharge_cancel: "撤销充值",
  consume: "消费",
  consume_cancel: "撤单",
  refund: "退款",
  withdrawal: "提现",
  times_card_open: "开计次卡",
  times_card_consume: "计次卡消费",
};

// A type this page was not built with is shown as the program sent it.
export function tradeTypeLabel(type: string): string {
  return Object.hasOwn(tradeTypeLabels, type) ? tradeTypeLabels[type as TradeType] : type;
}

const S = "Trade";

export const Trades = {
  list: (r: TradeListRequest) => call<TradeListResponse>(S, "List", r),
  get: (id: number) => call<Trade>(S, "Get", id),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
};

// Who a trade was for, as the lists show it.
export function tradeMemberText(t: Trade): string {
  if (t.memberId === 0) return "散客";
  if (t.member.id === 0) return `会员#${t.memberId}`;
  return t.member.phone ? `${t.member.nickname}（${t.member.phone}）` : t.member.nickname;
}

// The business record a trade belongs to.
export function tradeSourceText(t: Trade): string {
  if (t.billId !== null) return `账单 #${t.billId}`;
  if (t.rechargeId !== null) return `充值 #${t.rechargeId}`;
  if (t.withdrawalId !== null) return `提现 #${t.withdrawalId}`;
  if (t.timesCardId !== null) return `计次卡 #${t.timesCardId}`;
  return "";
}
