import type {
  CheckoutCommissionPreviewRequest,
  CheckoutCommissionWindowRequest,
  TradeCommissionPreviewRequest,
  TradeCommissionPreviewResponse,
  TradeCommissionSettingsResponse,
  TradeListRequest,
  TradeAction,
  TradeResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type {
  CheckoutCommissionPreviewRequest,
  CheckoutCommissionWindowRequest,
  TradeCommissionPreviewRequest,
  TradeListRequest,
} from "@tellam/api-types";
export type Trade = TradeResponse;
export type CommissionSettings = TradeCommissionSettingsResponse;
export type CommissionPreview = TradeCommissionPreviewResponse;

// Sent after a commission was saved or cleared.
export const TRADE_COMMISSION_CHANGED = "trade-commission-changed";
export type TradeType = TradeAction;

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
  list: (r: TradeListRequest) => call(S, "List", r),
  get: (id: number) => call(S, "Get", id),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
  openCommissionWindow: (id: number) => call(S, "OpenCommissionWindow", id),
  openCheckoutCommissionWindow: (r: CheckoutCommissionWindowRequest) => call(S, "OpenCheckoutCommissionWindow", r),
  commissionSettings: (id: number) => call(S, "GetCommissionSettings", id),
  previewCommission: (r: TradeCommissionPreviewRequest) => call(S, "PreviewCommission", r),
  previewCheckoutCommission: (r: CheckoutCommissionPreviewRequest) =>
    call(S, "PreviewCheckoutCommission", r),
  saveCommission: (r: TradeCommissionPreviewRequest) => call(S, "SaveCommissionSettings", r),
  clearCommission: (id: number) => call(S, "ClearCommissionSettings", id),
};

// The trades that carry a commission of their own; their reversals follow them.
export const commissionableTypes: readonly string[] = ["consume", "recharge", "times_card_open", "times_card_consume"];
export const isReversalType = (type: string) => ["consume_cancel", "refund", "recharge_cancel"].includes(type);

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
