import type {
  BillCancelRequest,
  BillListRequest,
  BillListResponse,
  BillRefundRequest,
  BillResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { BillListRequest } from "@tellam/api-types";
export type Bill = BillResponse;
export type BillStatus = "normal" | "canceled" | "refund";
export type PayChannel = "cash" | "wechat" | "alipay" | "bank";

export const statusLabels: Record<BillStatus, string> = { normal: "正常", canceled: "已撤销", refund: "已退款" };
export const channelLabels: Record<PayChannel, string> = {
  cash: "现金",
  wechat: "微信",
  alipay: "支付宝",
  bank: "银行卡",
};
export const priceTypeLabels: Record<string, string> = { normal: "原价", member: "会员价", timed: "计时" };

// The events the bill screens raise and follow: a finished checkout (the
// till raises it) and a bill changed after the sale.
export const BILL_CHANGED = "bill-changed";
export const CHECKOUT_SAVED = "checkout-saved";

const S = "Bill";

export const Bills = {
  list: (r: BillListRequest) => call<BillListResponse>(S, "List", r),
  get: (id: number) => call<Bill>(S, "Get", id),
  copyMessage: (id: number) => call<string>(S, "CopyMessage", id),
  cancel: (r: BillCancelRequest) => call(S, "Cancel", r),
  refund: (r: BillRefundRequest) => call(S, "Refund", r),
  remove: (id: number) => call(S, "Delete", id),
  // The till, ready to check out with the count card.
  openPosWithTimesCard: (cardId: number) => call(S, "OpenPosWithTimesCard", cardId),
};
