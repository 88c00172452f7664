// The phone API's answers, as the program declares them: money in whole
// fen, discounts in basis points, times as RFC 3339 text.
import type {
  MobileBillCalculateRequest,
  MobileBillItemInput,
  MobileRechargeRequest,
  PayChannel,
} from "@tellam/api-types";

export type {
  Gender,
  MobileBillCalculateResponse,
  MobileBillCheckoutItem,
  MobileBillCheckoutResponse,
  MobileBillGiftLine,
  MobileConsumeItem,
  MobileConsumeItemsResponse,
  MobileHomeResponse,
  MobileMemberDetail,
  MobileMemberListResponse,
  MobileMemberSummary,
  MobileRechargePackSummary,
  MobileRechargePacksResponse,
  MobileRechargeResponse,
  MobileRecentItem,
  MobileTrendPoint,
  PayChannel,
  RoundingType,
  TradeAction,
} from "@tellam/api-types";

// The requests as the pages send them: every key given, so that what the
// page shows and what it sends cannot drift apart over a default.
export type RechargeBody = Required<MobileRechargeRequest>;
export type CalculateBody = Required<Omit<MobileBillCalculateRequest, "items">> & {
  items: Required<MobileBillItemInput>[];
};
export type CheckoutBody = CalculateBody & { cashPay: number; payChannel: PayChannel };
