import type {
  BillCalculateRequest,
  BillCalculateResponse,
  BillCancelRequest,
  BillCheckoutRequest,
  BillListRequest,
  BillRefundRequest,
  BillResponse,
  BillStatus,
  PayChannel,
  PendingOrderResponse,
  PriceType,
  PendingOrderSaveRequest,
  TimesCardCheckoutRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { BillListRequest, BillStatus, PayChannel, PosTimesCardCheckout } from "@tellam/api-types";
export type Bill = BillResponse;

export const statusLabels: Record<BillStatus, string> = { normal: "正常", canceled: "已撤销", refund: "已退款" };
export const channelLabels: Record<PayChannel, string> = {
  cash: "现金",
  wechat: "微信",
  alipay: "支付宝",
  bank: "银行卡",
};
export const priceTypeLabels: Record<PriceType, string> = { normal: "原价", member: "会员价", timed: "计时" };

// The events the bill screens raise and follow: a finished checkout (the
// till raises it) and a bill changed after the sale.
export const BILL_CHANGED = "bill-changed";
export const CHECKOUT_SAVED = "checkout-saved";
// Sent by the program to an open till (as its sender): switch to the member,
// dropping the cart or keeping it.
export const POS_MEMBER_SELECT = "pos-member-select";
export const POS_MEMBER_SELECT_KEEP = "pos-member-select-keep";
// Sent by the program to the till (as its sender) opened for a count card.
export const POS_TIMES_CARD_CHECKOUT = "pos-times-card-checkout";
// The row menu of the bill lists: "查看账单详情" with the bill id.
export const BILL_ROW_MENU = "bill-row-menu";

const S = "Bill";

export const Bills = {
  list: (r: BillListRequest) => call(S, "List", r),
  get: (id: number) => call(S, "Get", id),
  copyMessage: (id: number) => call(S, "CopyMessage", id),
  cancel: (r: BillCancelRequest) => call(S, "Cancel", r),
  refund: (r: BillRefundRequest) => call(S, "Refund", r),
  remove: (id: number) => call(S, "Delete", id),
  openPosWindow: () => call(S, "OpenPosWindow"),
  openPosWithMember: (memberId: number) => call(S, "OpenPosWithMember", memberId),
  openPosWithMemberKeepOrder: (memberId: number) => call(S, "OpenPosWithMemberKeepOrder", memberId),
  openPosWithTimesCard: (cardId: number) => call(S, "OpenPosWithTimesCard", cardId),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
};

// The till's calls: pricing, the two checkouts and the held orders.
export type BillPricing = BillCalculateResponse;
export type PendingOrder = PendingOrderResponse;
export type { BillCalculateRequest, BillCheckoutRequest, PendingOrderSaveRequest, TimesCardCheckoutRequest };

export const Till = {
  calculate: (r: BillCalculateRequest) => call(S, "Calculate", r),
  checkout: (r: BillCheckoutRequest) => call(S, "Checkout", r),
  checkoutWithTimesCard: (r: TimesCardCheckoutRequest) => call(S, "CheckoutWithTimesCard", r),
  savePendingOrder: (r: PendingOrderSaveRequest) => call(S, "SavePendingOrder", r),
  listPendingOrders: () => call(S, "ListPendingOrders").then((l) => l ?? []),
  cancelPendingOrder: (id: number) => call(S, "CancelPendingOrder", { id }),
};
