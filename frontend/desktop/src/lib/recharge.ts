import type { Recharge } from "../api/recharge";
import { channelLabels, type PayChannel } from "../api/bill";
import { shownPhone } from "./mask";

// How a recharge's member reads on screen: nickname and phone (masked for an
// account that may not see it in full), or the bare id of a member since
// deleted.
export function rechargeMemberText(r: Recharge, canViewContact: boolean): string {
  if (r.member.id === 0) return `会员#${r.memberId}`;
  const phone = shownPhone(r.member.phone, canViewContact);
  return phone ? `${r.member.nickname}（${phone}）` : r.member.nickname;
}

export const channelText = (c: string): string => channelLabels[c as PayChannel] ?? c;

// The operator's name as the counter knows it.
export const adminText = (a: { nickname: string; username: string } | null | undefined): string =>
  a ? a.nickname || a.username : "";
