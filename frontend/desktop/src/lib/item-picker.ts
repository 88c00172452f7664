// Page logic of the item picker window and of every list that searches the
// catalogue: reading ids back from a route, matching a keyword against the
// name and its pinyin keys, and putting items in the member's order.

export interface SearchableItem {
  id: number;
  name: string;
  namePinyin: string;
  nameInitial: string;
}

// Positive whole numbers from an id list text ("3,9"); anything else, and
// repeats, are dropped.
export function parsePickerIds(text: string | null | undefined): number[] {
  const out: number[] = [];
  for (const part of (text ?? "").split(",")) {
    const t = part.trim();
    if (!/^\d+$/.test(t)) continue;
    const n = Number(t);
    if (n > 0 && Number.isSafeInteger(n) && !out.includes(n)) out.push(n);
  }
  return out;
}

// Whether the item matches what was typed: a part of its name, or of its full
// pinyin or initials (blanks and case ignored, so "Xi Jian" finds 洗剪吹).
export function matchesKeyword(item: SearchableItem, keyword: string): boolean {
  const k = keyword.trim();
  if (k === "") return true;
  if (item.name.includes(k)) return true;
  const latin = k.toLowerCase().replace(/\s+/g, "");
  if (latin === "") return false;
  return item.namePinyin.includes(latin) || item.nameInitial.includes(latin);
}

// The items in the order of `ids`; items the order does not name follow in
// their own order (an item added after the order was read).
export function inOrder<T extends { id: number }>(items: T[], ids: number[]): T[] {
  const rank = new Map(ids.map((id, i) => [id, i]));
  return items
    .map((item, i) => ({ item, key: rank.get(item.id) ?? ids.length + i }))
    .sort((a, b) => a.key - b.key)
    .map((x) => x.item);
}

// A fresh request id of ASCII letters and digits, as the program requires.
export function newRequestId(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
