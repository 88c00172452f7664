import type { TimesCardResponse, TimesCardUnusableReason, TimesCardUsabilityResponse } from "@tellam/api-types";
import { call } from "../lib/bridge";

// The till's card choice: which of a member's count cards may pay for one
// item, each with the reason when it cannot (empty when it can).
export type TillTimesCard = TimesCardResponse;
export type TillTimesCardChoice = TimesCardUsabilityResponse;

// The count-card windows announce their changes; the card choice follows them.
export const TIMES_CARD_SAVED = "times-card-saved";
export const TIMES_CARD_CHANGED = "times-card-changed";

export const unusableReasonLabels: Record<Exclude<TimesCardUnusableReason, "">, string> = {
  pending: "未到生效日期",
  expired: "已过期",
  itemScope: "不适用于该项目",
  totalExhausted: "剩余次数不足",
  dailyLimit: "今日次数已用完",
};

export const reasonText = (r: string): string =>
  unusableReasonLabels[r as Exclude<TimesCardUnusableReason, "">] ?? r;

export const TimesCardForItem = {
  list: (memberId: number, itemId: number) =>
    call("TimesCard", "ListForItem", { memberId, itemId }).then((l) => l ?? []),
};
