// Page logic of the commission windows and of the pages that open them.
// Typed percent and yuan become basis points and fen digit by digit, never
// through floating point ("12.34" % → 1234 bp); every amount shown comes
// from the program's preview, never from the page.
import type { CommissionMode, CommissionPerformanceMode } from "@tellam/api-types";
import { formatFen, parseYuan } from "./money";

export type { CommissionMode } from "@tellam/api-types";
export type PerformanceMode = CommissionPerformanceMode;

export const commissionModeLabels: Record<CommissionMode, string> = {
  ratio: "按比例",
  fixed: "固定金额",
  none: "不计提成",
};
export const performanceModeLabels: Record<PerformanceMode, string> = { actual: "实收金额", specified: "指定金额" };

export interface CommissionShare {
  employeeId: number;
  shareBp: number;
}

// The settings of one commission, as the requests and the handshake carry them.
export interface CommissionDraft {
  performanceMode: PerformanceMode;
  performanceAmount: number;
  commissionMode: CommissionMode;
  commissionRateBp: number;
  fixedAmount: number;
  shares: CommissionShare[];
}

// The form as typed: amounts in yuan, the rate and the shares in percent.
export interface CommissionForm {
  employeeIds: number[];
  shares: Record<number, string>;
  commissionMode: CommissionMode;
  performanceMode: PerformanceMode;
  performanceText: string;
  rateText: string;
  fixedText: string;
}

const PERCENT = /^(\d*)(?:\.(\d*))?$/;

// The basis points of a percent text such as "12", "12.5" or "12.34"; null
// for anything else (an empty text, more than two decimals, a sign, letters).
export function parsePercent(text: string): number | null {
  const m = PERCENT.exec(text.trim().replace(/%$/, ""));
  if (!m) return null;
  const [, whole, decimals = ""] = m;
  if (whole === "" && decimals === "") return null;
  if (decimals.length > 2 || whole.length > 9) return null;
  return Number((whole === "" ? "0" : whole) + decimals.padEnd(2, "0"));
}

// Basis points as a percent with two decimals: 1234 → "12.34".
export function formatBp(bp: number): string {
  if (!Number.isSafeInteger(bp)) return "";
  const digits = String(Math.abs(bp)).padStart(3, "0");
  return `${bp < 0 ? "-" : ""}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

// Equal shares of 100 % over the employees; the basis points left over go to
// the first, so that the shares always make exactly 100 %.
export function evenShares(ids: readonly number[]): Record<number, string> {
  const out: Record<number, string> = {};
  if (ids.length === 0) return out;
  const each = Math.floor(10000 / ids.length);
  ids.forEach((id, i) => (out[id] = formatBp(i === 0 ? 10000 - each * (ids.length - 1) : each)));
  return out;
}

// The employees after a new choice: shares already typed stay; with a new
// set of people the shares start equal again.
export function sharesFor(ids: readonly number[], before: Record<number, string>): Record<number, string> {
  const kept = ids.every((id) => id in before) && Object.keys(before).length === ids.length;
  return kept ? { ...before } : evenShares(ids);
}

export function emptyForm(): CommissionForm {
  return {
    employeeIds: [],
    shares: {},
    commissionMode: "ratio",
    performanceMode: "actual",
    performanceText: "",
    rateText: "",
    fixedText: "",
  };
}

// A form showing `draft` (none: the defaults) for the employees.
export function formOf(employeeIds: readonly number[], draft: CommissionDraft | null): CommissionForm {
  const f = emptyForm();
  f.employeeIds = [...employeeIds];
  if (!draft) {
    f.shares = evenShares(employeeIds);
    return f;
  }
  f.commissionMode = draft.commissionMode;
  f.performanceMode = draft.performanceMode;
  f.performanceText = draft.performanceAmount > 0 ? formatFen(draft.performanceAmount) : "";
  f.rateText = draft.commissionRateBp > 0 ? formatBp(draft.commissionRateBp) : "";
  f.fixedText = draft.fixedAmount > 0 ? formatFen(draft.fixedAmount) : "";
  const given = new Map(draft.shares.map((s) => [s.employeeId, s.shareBp]));
  const allGiven = employeeIds.length > 0 && employeeIds.every((id) => given.has(id));
  f.shares = allGiven ? Object.fromEntries(employeeIds.map((id) => [id, formatBp(given.get(id) ?? 0)])) : evenShares(employeeIds);
  return f;
}

export interface ReadForm {
  draft: CommissionDraft;
  // The fields that do not read, by the request's field names.
  errors: Record<string, string>;
}

const AMOUNT_TEXT = "请输入正确的金额，最多两位小数";
const PERCENT_TEXT = "请输入正确的比例，最多两位小数";

// The form as a draft. A blank field is 0, which the program refuses with
// its own message when the mode needs the value; only the fields of the
// chosen modes are read.
export function readForm(f: CommissionForm): ReadForm {
  const errors: Record<string, string> = {};
  const amount = (text: string, field: string) => {
    if (text.trim() === "") return 0;
    const fen = parseYuan(text);
    if (fen === null) errors[field] = AMOUNT_TEXT;
    return fen ?? 0;
  };
  const percent = (text: string, field: string) => {
    if (text.trim() === "") return 0;
    const bp = parsePercent(text);
    if (bp === null) errors[field] = PERCENT_TEXT;
    return bp ?? 0;
  };
  const draft: CommissionDraft = {
    performanceMode: f.performanceMode,
    performanceAmount: f.performanceMode === "specified" ? amount(f.performanceText, "performanceAmount") : 0,
    commissionMode: f.commissionMode,
    commissionRateBp: f.commissionMode === "ratio" ? percent(f.rateText, "commissionRateBp") : 0,
    fixedAmount: f.commissionMode === "fixed" ? amount(f.fixedText, "fixedAmount") : 0,
    shares: [],
  };
  if (f.commissionMode !== "none") {
    draft.shares = f.employeeIds.map((id) => ({ employeeId: id, shareBp: percent(f.shares[id] ?? "", "shares") }));
  }
  return { draft, errors };
}

// What the page entering a sale hands to the commission window.
export interface CheckoutCommissionContext {
  requestId: string;
  opener: string;
  scene: string;
  actualAmount: number;
  memberName: string;
  employeeIds: number[];
  commission: CommissionDraft | null;
}

export interface CheckoutCommissionConfirmed {
  requestId: string;
  employeeIds: number[];
  commission: CommissionDraft | null;
}

export const checkoutCommissionEvents = {
  context: "checkout-commission-context",
  confirmed: "checkout-commission-confirmed",
  dismiss: "checkout-commission-dismiss",
} as const;

const ids = (v: unknown): number[] =>
  Array.isArray(v) ? v.filter((n): n is number => Number.isSafeInteger(n) && n > 0) : [];
const int = (v: unknown): number => (Number.isSafeInteger(v) ? (v as number) : 0);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

function draftOf(v: unknown): CommissionDraft | null {
  if (!v || typeof v !== "object") return null;
  const d = v as Record<string, unknown>;
  const mode = text(d.commissionMode);
  const perf = text(d.performanceMode);
  if (!["ratio", "fixed", "none"].includes(mode) || !["actual", "specified"].includes(perf)) return null;
  const shares = Array.isArray(d.shares)
    ? d.shares
        .map((s) => s as Record<string, unknown>)
        .map((s) => ({ employeeId: int(s?.employeeId), shareBp: int(s?.shareBp) }))
        .filter((s) => s.employeeId > 0)
    : [];
  return {
    performanceMode: perf as PerformanceMode,
    performanceAmount: int(d.performanceAmount),
    commissionMode: mode as CommissionMode,
    commissionRateBp: int(d.commissionRateBp),
    fixedAmount: int(d.fixedAmount),
    shares,
  };
}

// A context from its JSON form; null when it is not one.
export function readContext(v: unknown): CheckoutCommissionContext | null {
  if (!v || typeof v !== "object") return null;
  const c = v as Record<string, unknown>;
  if (text(c.requestId) === "") return null;
  return {
    requestId: text(c.requestId),
    opener: text(c.opener),
    scene: text(c.scene),
    actualAmount: int(c.actualAmount),
    memberName: text(c.memberName),
    employeeIds: ids(c.employeeIds),
    commission: draftOf(c.commission),
  };
}

// The context of the window's address: the query text after "?", whose
// single key "ctx" holds the context as JSON.
export function contextOfQuery(query: string): CheckoutCommissionContext | null {
  const raw = new URLSearchParams(query.replace(/^\?/, "")).get("ctx");
  if (raw === null) return null;
  try {
    return readContext(JSON.parse(raw));
  } catch {
    return null;
  }
}

// The answer taken from the window: its employees and its draft, when it
// answers `pending` (the opener's open request); null for any other.
export function acceptConfirmed(
  pending: string,
  v: unknown,
): { employeeIds: number[]; commission: CommissionDraft | null } | null {
  if (!v || typeof v !== "object" || pending === "") return null;
  const c = v as Record<string, unknown>;
  if (c.requestId !== pending) return null;
  return { employeeIds: ids(c.employeeIds), commission: draftOf(c.commission) };
}
