import type { Withdrawal } from "../api/withdrawal";
import { shownPhone } from "./mask";

// How a withdrawal names its member: nickname and phone, the phone masked
// for an account that may not see members' contact data; a member deleted
// since keeps only the number.
export function memberLabel(w: Withdrawal, canViewContact: boolean): string {
  if (w.member.id === 0) return `会员#${w.memberId}`;
  const phone = shownPhone(w.member.phone, canViewContact);
  return phone ? `${w.member.nickname}（${phone}）` : w.member.nickname;
}
