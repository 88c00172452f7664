import { call } from "../lib/bridge";

// The till's card choice: which of a member's count cards may pay for one
// item. Only the fields the till shows are typed here.
export interface TillTimesCard {
  id: number;
  name: string;
  expireDate: string | null;
  totalTimes: number;
  usedTotal: number;
  remainingTotal: number;
  dailyLimit: number;
  usedToday: number;
  status: string;
}
export interface TillTimesCardChoice {
  card: TillTimesCard;
  // Empty when the card can pay for the item.
  reason: string;
}

// The count-card windows announce their changes; the card choice follows them.
export const TIMES_CARD_SAVED = "times-card-saved";
export const TIMES_CARD_CHANGED = "times-card-changed";

export const unusableReasonLabels: Record<string, string> = {
  pending: "未到生效日期",
  expired: "已过期",
  itemScope: "不适用于该项目",
  totalExhausted: "剩余次数不足",
  dailyLimit: "今日次数已用完",
};

export const reasonText = (r: string): string => unusableReasonLabels[r] ?? r;

export const TimesCardForItem = {
  list: (memberId: number, itemId: number) =>
    call<TillTimesCardChoice[]>("TimesCard", "ListForItem", { memberId, itemId }).then((l) => l ?? []),
};
