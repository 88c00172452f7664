import { statusLabels, type Bill, type BillStatus } from "../api/bill";

// How a bill's customer reads on screen: a walk-in, the member's nickname
// and phone, or the bare id of a member since deleted.
export function billMemberText(b: Bill): string {
  if (b.memberId === 0) return "散客";
  if (b.member.id === 0) return `会员#${b.memberId}`;
  return b.member.phone ? `${b.member.nickname}（${b.member.phone}）` : b.member.nickname;
}

// A stored text outside the statuses shows as it is.
export const billStatusText = (s: BillStatus): string => statusLabels[s] ?? s;
export const billStatusType = (s: BillStatus): "success" | "warning" | "info" =>
  s === "normal" ? "success" : s === "refund" ? "warning" : "info";
