import type { Withdrawal } from "../api/withdrawal";
import { session } from "./session";

// How a withdrawal names its member: nickname and phone, the phone hidden
// from an account that may not see members' contact data; a member deleted
// since keeps only the number.
export function memberLabel(w: Withdrawal): string {
  if (w.member.id === 0) return `会员#${w.memberId}`;
  const phone = session.info?.canViewMemberContact ? w.member.phone : "";
  return phone ? `${w.member.nickname}（${phone}）` : w.member.nickname;
}
