// The phone API's answers and requests as the pages read and send them:
// money in whole fen, discounts in basis points, times as RFC 3339 text.
import type { PayChannel, RoundingType, TradeAction } from "@tellam/api-types";

export type { PayChannel, RoundingType, TradeAction } from "@tellam/api-types";

export interface TrendPoint {
  date: string;
  cashDelta: number;
}

export interface RecentItem {
  key: string;
  type: TradeAction;
  at: string;
  amount: number;
  nickname: string;
}

export interface HomeResponse {
  storeName: string;
  consumeAmount: number;
  billCount: number;
  memberTotal: number;
  memberNew: number;
  balancePayAmount: number;
  cardDeductAmount: number;
  trend: TrendPoint[];
  recent: RecentItem[];
}

export interface MemberSummary {
  id: number;
  nickname: string;
  phone: string;
  gender: string;
  levelName: string;
  discount: number;
  balance: number;
  points: number;
  lastConsumeAt: string | null;
  createdAt: string;
  contactMasked: boolean;
}

export interface MemberListResponse {
  total: number;
  page: number;
  pageSize: number;
  list: MemberSummary[];
}

export interface MemberDetail {
  id: number;
  createdAt: string;
  nickname: string;
  phone: string;
  wechatId: string;
  gender: string;
  birthday: string;
  levelName: string;
  discount: number;
  remark: string;
  balance: number;
  totalRecharge: number;
  totalGift: number;
  points: number;
  lastRechargeAt: string | null;
  lastConsumeAt: string | null;
  contactMasked: boolean;
}

export interface RechargePackSummary {
  id: number;
  name: string;
  rechargeAmt: number;
  giftAmt: number;
}

export interface RechargePacksResponse {
  list: RechargePackSummary[];
}

export interface MobileRechargeRequest {
  packId: number;
  rechargeAmt: number;
  giftAmt: number;
  payChannel: PayChannel;
  remark: string;
}

export interface MobileRechargeResponse {
  id: number;
  rechargeAmt: number;
  giftAmt: number;
  postBalance: number;
  pointsAwarded: number;
}

export interface MobileConsumeItem {
  id: number;
  name: string;
  normalPrice: number;
  memberPrice: number;
  colorKey: string;
}

export interface ConsumeItemsResponse {
  list: MobileConsumeItem[];
}

export interface MobileBillItemInput {
  itemId: number;
  quantity: number;
}

export interface MobileBillCalculateRequest {
  memberId: number;
  items: MobileBillItemInput[];
  totalAmount: number;
  reductionAmt: number;
  roundingType: RoundingType;
}

export interface MobileBillCheckoutRequest extends MobileBillCalculateRequest {
  cashPay: number;
  payChannel: PayChannel;
}

export interface MobileBillGiftLine {
  itemId: number;
  giftTimes: number;
  giftDeductAmt: number;
}

export interface MobileBillCalculateResponse {
  memberId: number;
  totalAmount: number;
  discountRate: number;
  discountAmt: number;
  reductionAmt: number;
  roundingType: RoundingType;
  roundingAmt: number;
  balancePay: number;
  cashPay: number;
  paidAmount: number;
  memberBalance: number;
  giftDeductAmt: number;
  giftItems: MobileBillGiftLine[];
}

export interface MobileBillCheckoutItem {
  itemName: string;
  unitPrice: number;
  quantity: number;
  giftTimes: number;
}

export interface MobileBillCheckoutResponse {
  id: number;
  memberId: number;
  memberNickname: string;
  totalAmount: number;
  paidAmount: number;
  discountAmt: number;
  reductionAmt: number;
  roundingAmt: number;
  giftDeductAmt: number;
  balancePay: number;
  cashPay: number;
  payChannel: PayChannel;
  preBalance: number;
  postBalance: number;
  items: MobileBillCheckoutItem[];
}
