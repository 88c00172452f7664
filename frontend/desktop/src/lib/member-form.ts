// The rules of the member forms that live in the page: what the new-member
// window takes from its route, and which groups the edit window saves.

import { isGender, type Gender } from "../api/member";

export interface MemberDraft {
  phone: string;
  nickname: string;
  wechatId: string;
  gender: Gender;
  birthday: string;
  levelId: number;
  remark: string;
}

export function emptyDraft(): MemberDraft {
  return { phone: "", nickname: "", wechatId: "", gender: "secret", birthday: "", levelId: 0, remark: "" };
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

// A real calendar day written YYYY-MM-DD.
export function isDate(text: string): boolean {
  const m = DATE.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const t = new Date(Date.UTC(y, mo - 1, d));
  return t.getUTCFullYear() === y && t.getUTCMonth() === mo - 1 && t.getUTCDate() === d;
}

type Query = Record<string, string | null | (string | null)[] | undefined>;

function one(q: Query, key: string): string {
  const v = q[key];
  const s = Array.isArray(v) ? v[0] : v;
  return typeof s === "string" ? s.trim() : "";
}

// The fields the new-member window starts with. Free text from a search box
// (`prefill`) is used only when neither phone nor nickname came: digits go
// to the phone, anything else to the nickname. A birthday that is no real
// day and a level that is no positive whole number are left out.
export function draftFromQuery(q: Query): Partial<MemberDraft> {
  const out: Partial<MemberDraft> = {};
  const phone = one(q, "phone");
  const nickname = one(q, "nickname");
  if (phone) out.phone = phone;
  if (nickname) out.nickname = nickname;
  const prefill = one(q, "prefill");
  if (!phone && !nickname && prefill) {
    if (/^\d+$/.test(prefill)) out.phone = prefill;
    else out.nickname = prefill;
  }
  const gender = one(q, "gender");
  if (isGender(gender)) out.gender = gender;
  const birthday = one(q, "birthday");
  if (isDate(birthday)) out.birthday = birthday;
  const level = one(q, "levelId");
  if (/^\d+$/.test(level) && Number(level) > 0 && Number.isSafeInteger(Number(level))) out.levelId = Number(level);
  const remark = one(q, "remark");
  if (remark) out.remark = remark;
  return out;
}

export interface ChangedGroups {
  profile: boolean;
  level: boolean;
  remark: boolean;
}

// Which of the three changes the edit window has to send.
export function changedGroups(before: MemberDraft, after: MemberDraft): ChangedGroups {
  return {
    profile: (["nickname", "phone", "wechatId", "gender", "birthday"] as const).some((k) => before[k] !== after[k]),
    level: before.levelId !== after.levelId,
    remark: before.remark !== after.remark,
  };
}

// The profile the edit window sends. An account that may not see contact
// data was shown masked values it could not edit: the stored ones go back,
// never the masked text, since the change replaces all five fields.
export function profileToSend(
  before: MemberDraft,
  after: MemberDraft,
  canViewContact: boolean,
): Pick<MemberDraft, "nickname" | "phone" | "wechatId" | "gender" | "birthday"> {
  return {
    nickname: after.nickname,
    phone: canViewContact ? after.phone : before.phone,
    wechatId: canViewContact ? after.wechatId : before.wechatId,
    gender: after.gender,
    birthday: after.birthday,
  };
}
