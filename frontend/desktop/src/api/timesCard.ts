import type {
  TimesCardItemResponse,
  TimesCardListRequest,
  TimesCardOpenRequest,
  TimesCardPreviewExpireRequest,
  TimesCardPreviewExpireResponse,
  TimesCardResponse,
  TimesCardUsabilityRequest,
  TimesCardUsabilityResponse,
  TimesCardVoidRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { TimesCardListRequest, TimesCardOpenRequest } from "@tellam/api-types";
export type TimesCard = TimesCardResponse;
export type TimesCardItem = TimesCardItemResponse;
export type TimesCardUsability = TimesCardUsabilityResponse;
export type TimesCardExpiry = TimesCardPreviewExpireResponse;

// The count-card pages raise these themselves: a card opened (the opening
// window), a card voided (the detail window). Card lists, wallets and the
// member windows reload on both.
export const TIMES_CARD_SAVED = "times-card-saved";
export const TIMES_CARD_CHANGED = "times-card-changed";
export const TIMES_CARD_EVENTS = [TIMES_CARD_SAVED, TIMES_CARD_CHANGED] as const;
// Sent by the program to the open card-opening window (as its sender) with
// the member to switch to.
export const TIMES_CARD_OPEN_MEMBER_SELECT = "times-card-open-member-select";
// The row menu of card lists; its data is the card id.
export const TIMES_CARD_ROW_MENU = "times-card-row-menu";

const S = "TimesCard";

export const TimesCards = {
  list: (r: TimesCardListRequest) => call(S, "List", r),
  get: (id: number) => call(S, "Get", id),
  open: (r: TimesCardOpenRequest) => call(S, "Open", r),
  void: (r: TimesCardVoidRequest) => call(S, "Void", r),
  listForItem: (r: TimesCardUsabilityRequest) => call(S, "ListForItem", r),
  previewExpireDate: (r: TimesCardPreviewExpireRequest) => call(S, "PreviewExpireDate", r),
  openCardWindow: (memberId = 0) =>
    memberId > 0 ? call(S, "OpenCardWithMember", memberId) : call(S, "OpenCardWindow"),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
};
