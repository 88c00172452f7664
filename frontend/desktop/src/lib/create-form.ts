import { formatFen } from "./money";

// The new-item and new-pack forms can be asked for through the main page's
// route, with values to start from: "/packs?action=create&name=…&
// rechargeAmtCents=50000" (the AI connector sends these). Amounts come in
// fen and are shown in yuan; a value that does not read as one is left out,
// so the form keeps its own default there.
//
// The request is handed to its page rather than left in the address: the
// main window remounts a page whenever its address changes, which would
// throw away a form the operator is filling in.

type Query = Record<string, unknown>;

function text(query: Query, key: string): string | undefined {
  const raw = query[key];
  const v = Array.isArray(raw) ? raw[0] : raw;
  if (typeof v !== "string") return undefined;
  const t = v.trim();
  return t === "" ? undefined : t;
}

function yuan(query: Query, key: string): string | undefined {
  const t = text(query, key);
  if (t === undefined || !/^\d+$/.test(t)) return undefined;
  const fen = Number(t);
  return Number.isSafeInteger(fen) && fen >= 1 ? formatFen(fen) : undefined;
}

function values<K extends string>(query: Query, texts: K[], amounts: Record<string, K>): Partial<Record<K, string>> | null {
  if (text(query, "action") !== "create") return null;
  const out: Partial<Record<K, string>> = {};
  for (const k of texts) {
    const v = text(query, k);
    if (v !== undefined) out[k] = v;
  }
  for (const [from, to] of Object.entries(amounts)) {
    const v = yuan(query, from);
    if (v !== undefined) out[to] = v;
  }
  return out;
}

export type PackCreateValues = Partial<Record<"name" | "rechargeAmt" | "giftAmt" | "remark", string>>;
export type ItemCreateValues = Partial<Record<"name" | "normalPrice" | "memberPrice" | "colorKey" | "remark", string>>;

// The new pack the route asks for, or null when it asks for none.
export function packCreateRequest(query: Query): PackCreateValues | null {
  return values(query, ["name", "remark"], { rechargeAmtCents: "rechargeAmt", giftAmtCents: "giftAmt" });
}

// The new consume item the route asks for, or null when it asks for none.
export function itemCreateRequest(query: Query): ItemCreateValues | null {
  return values(query, ["name", "colorKey", "remark"], {
    normalPriceCents: "normalPrice",
    memberPriceCents: "memberPrice",
  });
}

// A request waits here until its page takes requests.
let pending: { path: string; query: Query } | null = null;
const takers = new Map<string, (query: Query) => void>();

// Hands a create request to the page at `path` now, or once it takes them.
export function requestCreateForm(path: string, query: Query): void {
  const take = takers.get(path);
  if (take) take(query);
  else pending = { path, query };
}

// Hands the waiting request for `path` (if any) and every later one to
// `take`, until the returned function is called.
export function takeCreateForms(path: string, take: (query: Query) => void): () => void {
  takers.set(path, take);
  if (pending?.path === path) {
    const { query } = pending;
    pending = null;
    take(query);
  }
  return () => {
    if (takers.get(path) === take) takers.delete(path);
  };
}
