// The count cards as the pages show them: the texts of tiers, statuses and
// the reasons a card cannot pay, the lines of a card, and the opening form
// (filled from a card type, turned into the opening request).
import type { TimesCardDuration, TimesCardStatus, TimesCardUnusableReason } from "@tellam/api-types";
import type { PayChannel } from "../api/bill";
import { formatTime } from "./format";
import { formatFen, parseYuan } from "./money";
import { shownPhone } from "./mask";

// Every tier a card or card type may carry, with its label.
export const durationLabels: Record<TimesCardDuration, string> = {
  day1: "1天",
  day3: "3天",
  day7: "7天",
  day15: "15天",
  halfMonth: "半月",
  month: "1个月",
  quarter: "3个月",
  year: "1年",
  custom: "自定义",
  permanent: "永久",
};

// The tiers offered for a new card or card type; "day15" and "halfMonth"
// are older tiers that stored rows may still have.
const offered: TimesCardDuration[] = ["day1", "day3", "day7", "month", "quarter", "year", "custom", "permanent"];
export const offeredDurations: [TimesCardDuration, string][] = offered.map((d) => [d, durationLabels[d]]);

// The label of a tier; none for a text the program does not know (stored
// rows may carry one).
const durationLabel = (d: string): string | undefined => durationLabels[d as TimesCardDuration];

// The offered tiers, plus `current` when it is an older tier, so that a
// form showing one keeps its label.
export function durationOptions(current: string): [TimesCardDuration, string][] {
  const label = durationLabel(current);
  if (offeredDurations.some(([v]) => v === current) || !label) return offeredDurations;
  return [...offeredDurations, [current as TimesCardDuration, label]];
}

// "自定义45天" for a custom tier, the label otherwise; a value the page does
// not know is shown as it is.
export function durationText(duration: string, customDays: number): string {
  if (duration === "custom") return `自定义${customDays}天`;
  return durationLabel(duration) ?? duration;
}

export const statusLabels: Record<TimesCardStatus, string> = {
  pending: "未生效",
  active: "可使用",
  expired: "已过期",
  exhausted: "已用完",
  voided: "已作废",
};

export const statusTagTypes: Record<TimesCardStatus, "success" | "info" | "warning" | "danger" | "primary"> = {
  pending: "primary",
  active: "success",
  expired: "warning",
  exhausted: "info",
  voided: "danger",
};

export const statusText = (s: string): string => statusLabels[s as TimesCardStatus] ?? s;
export const statusTagType = (s: string) => statusTagTypes[s as TimesCardStatus] ?? "info";

// Why a card cannot pay for an item now; the empty reason means it can.
const reasonLabels: Record<Exclude<TimesCardUnusableReason, "">, string> = {
  pending: "未到生效日期",
  expired: "已过期",
  itemScope: "不适用于该项目",
  totalExhausted: "剩余次数不足",
  dailyLimit: "今日次数已用完",
};

export function reasonText(reason: string): string {
  if (reason === "") return "可用";
  return reasonLabels[reason as Exclude<TimesCardUnusableReason, "">] ?? reason;
}

// The local calendar day of a timestamp of the program, "" for none.
export const dayText = (value: string | null | undefined): string => formatTime(value).slice(0, 10);

interface CardDates {
  startDate: string;
  expireDate: string | null;
}

// "2025-03-15 ~ 2025-04-15", or from the start day on for a card that never expires.
export function validityText(c: CardDates): string {
  const start = dayText(c.startDate);
  return c.expireDate === null ? `${start} 起永久有效` : `${start} ~ ${dayText(c.expireDate)}`;
}

interface CardUses {
  totalTimes: number;
  usedTotal: number;
  remainingTotal: number;
  dailyLimit: number;
  usedToday: number;
}

// "剩 7 / 10 次"
export const remainingText = (c: CardUses): string => `剩 ${c.remainingTotal} / ${c.totalTimes} 次`;

// "今日 1 / 2 次", or "不限" without a daily limit.
export const dailyText = (c: CardUses): string => (c.dailyLimit === 0 ? "不限" : `今日 ${c.usedToday} / ${c.dailyLimit} 次`);

// The covered items of a card, or every item.
export function itemsText(c: { allItems: boolean; items: { itemName: string }[] }): string {
  if (c.allItems) return "全部项目";
  return c.items.map((i) => i.itemName).join("、");
}

// How a card names its member: nickname and phone (masked for an account
// that may not see it in full), or the bare number of a member since deleted.
export function cardMemberText(
  c: { memberId: number; member: { id: number; nickname: string; phone: string } },
  canViewContact: boolean,
): string {
  if (c.member.id === 0) return `会员#${c.memberId}`;
  const phone = shownPhone(c.member.phone, canViewContact);
  const name = c.member.nickname || `会员#${c.memberId}`;
  return phone ? `${name}（${phone}）` : name;
}

// The opening form. The amount is yuan text as typed; a chosen card type
// fills the card's values and, while it stays chosen, the program takes
// them from the type, so the form keeps them as the type has them.
export interface OpenDraft {
  templateId: number; // 0: no card type
  duration: string;
  customDays: number;
  scope: "all" | "chosen";
  itemIds: number[];
  totalTimes: number;
  dailyLimit: number;
  amount: string;
  startDate: string | null; // "" or null (a cleared picker): today
  payChannel: string;
  remark: string;
}

export const blankDraft = (): OpenDraft => ({
  templateId: 0,
  duration: "month",
  customDays: 30,
  scope: "all",
  itemIds: [],
  totalTimes: 10,
  dailyLimit: 0,
  amount: "",
  startDate: "",
  payChannel: "cash",
  remark: "",
});

export interface CardTemplate {
  id: number;
  duration: string;
  customDays: number;
  allItems: boolean;
  items: { consumeItemId: number }[];
  totalTimes: number;
  dailyLimit: number;
  openAmount: number;
  defaultRemark: string;
}

// The form after choosing `t`. The remark takes the type's default remark
// unless the operator typed one of their own (a remark that is still the
// default of the type chosen before counts as not typed).
export function fillFromTemplate(d: OpenDraft, t: CardTemplate, before: CardTemplate | null): OpenDraft {
  const typed = d.remark.trim() !== "" && d.remark !== (before?.defaultRemark ?? "");
  return {
    ...d,
    templateId: t.id,
    duration: t.duration,
    customDays: t.duration === "custom" ? t.customDays : d.customDays,
    scope: t.allItems ? "all" : "chosen",
    itemIds: t.allItems ? [] : t.items.map((i) => i.consumeItemId),
    totalTimes: t.totalTimes,
    dailyLimit: t.dailyLimit,
    amount: formatFen(t.openAmount),
    remark: typed ? d.remark : t.defaultRemark,
  };
}

// A number box or date picker that was cleared holds null.
const whole = (n: number | null | undefined): number => n ?? 0;
const dayOf = (text: string | null | undefined): string => text ?? "";

// The expiry preview's question, or null while the custom days cannot give
// one (the program would only refuse it).
export function previewQuestion(d: OpenDraft): { duration: TimesCardDuration; startDate: string; customDays: number } | null {
  const custom = d.duration === "custom";
  const days = whole(d.customDays);
  if (custom && !(Number.isInteger(days) && days >= 1 && days <= 3650)) return null;
  // The form's choices are the program's tiers; the program checks them again.
  return { duration: d.duration as TimesCardDuration, startDate: dayOf(d.startDate), customDays: custom ? days : 0 };
}

export interface OpenRequestBody {
  memberId: number;
  templateId: number;
  duration: TimesCardDuration;
  startDate: string;
  customDays: number;
  itemIds: number[];
  totalTimes: number;
  dailyLimit: number;
  amount: number;
  payChannel: PayChannel;
  remark: string;
  employeeIds: number[];
}

// The opening request of the form, or the form's own field errors (the
// amount as typed, a chosen scope without items) that need no round trip.
export function openRequest(
  d: OpenDraft,
  memberId: number,
  employeeIds: number[],
): { request: OpenRequestBody } | { errors: Record<string, string> } {
  const errors: Record<string, string> = {};
  if (memberId === 0) errors.memberId = "请先选择会员";
  const amount = parseYuan(d.amount);
  if (amount === null || amount <= 0) errors.amount = "请输入开卡金额，最多两位小数";
  if (d.scope === "chosen" && d.itemIds.length === 0) errors.itemIds = "请至少选择一个可用项目，或改为全部项目";
  if (Object.keys(errors).length > 0 || amount === null) return { errors };
  return {
    request: {
      memberId,
      templateId: d.templateId,
      duration: d.duration as TimesCardDuration,
      startDate: dayOf(d.startDate),
      customDays: d.duration === "custom" ? whole(d.customDays) : 0,
      itemIds: d.scope === "all" ? [] : d.itemIds,
      totalTimes: whole(d.totalTimes),
      dailyLimit: whole(d.dailyLimit),
      amount,
      payChannel: d.payChannel as PayChannel,
      remark: d.remark,
      employeeIds,
    },
  };
}
