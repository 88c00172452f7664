// Page logic of the employee picker and of the windows that open it: the
// picker's filters over the one list it reads, and the opener's side of the
// handshake (a request id of its own, and taking only the answer to it).
import { matchesKeyword } from "./item-picker";

export interface PickableEmployee {
  id: number;
  name: string;
  namePinyin: string;
  nameInitial: string;
  levelId: number;
  status: string;
}

export interface EmployeeFilter {
  keyword: string;
  levelId: number; // 0: any level
  status: string; // "": any status
}

// Whether the employee passes the picker's filters. A keyword of digits also
// finds the employee number, as the employee list does.
export function matchesEmployee(e: PickableEmployee, f: EmployeeFilter): boolean {
  if (f.levelId !== 0 && e.levelId !== f.levelId) return false;
  if (f.status !== "" && e.status !== f.status) return false;
  const k = f.keyword.trim().replace(/^#/, "");
  if (/^\d+$/.test(k) && String(e.id) === k) return true;
  return matchesKeyword(e, f.keyword);
}

// A request id: the 32 hex digits of a random UUID, or where the page has no
// UUID source, "r" and the time and a random number in base 36.
// `uuid` null stands for a page without one.
export function newPickerRequestId(uuid?: (() => string) | null): string {
  const make = uuid === undefined ? globalThis.crypto?.randomUUID?.bind(globalThis.crypto) : uuid;
  if (make) return make().replace(/-/g, "");
  return "r" + Date.now().toString(36) + Math.floor(Math.random() * 2 ** 32).toString(36);
}

// The opener's side: one pending request at a time. A confirmation counts
// only for the request still pending; a later request makes earlier answers
// stale.
export class PickerRequest {
  private pending = "";

  constructor(private readonly makeId: () => string = () => newPickerRequestId()) {}

  begin(): string {
    this.pending = this.makeId();
    return this.pending;
  }

  // The chosen ids when `requestId` answers the pending request (which then
  // ends); null for any other answer.
  accept(requestId: unknown, ids: unknown): number[] | null {
    if (this.pending === "" || requestId !== this.pending) return null;
    this.pending = "";
    return Array.isArray(ids) ? ids.filter((n): n is number => Number.isSafeInteger(n) && n > 0) : [];
  }

  // Forgets the pending request; true when there was one to withdraw.
  cancel(): boolean {
    const had = this.pending !== "";
    this.pending = "";
    return had;
  }

  get waiting(): boolean {
    return this.pending !== "";
  }
}

// What a key does in the picker, from the keyboard alone. `visible` holds
// the ids of the tiles shown, in order; `cursor` the index of the tile the
// arrow keys moved to (-1: none). Enter with one tile shown picks it; with
// several, it picks the tile under the cursor; either way the picker then
// confirms. Without a tile to pick, Enter confirms the selection as it is.
export type PickerKeyAction =
  | { kind: "cursor"; cursor: number }
  | { kind: "confirm"; add: number | null }
  | { kind: "dismiss" }
  | null;

export function employeePickerKey(key: string, visible: readonly number[], cursor: number): PickerKeyAction {
  const n = visible.length;
  if (key === "ArrowDown" || key === "ArrowUp") {
    if (n === 0) return null;
    const step = key === "ArrowDown" ? 1 : -1;
    const from = cursor < 0 || cursor >= n ? (step > 0 ? -1 : n) : cursor;
    return { kind: "cursor", cursor: (from + step + n) % n };
  }
  if (key === "Enter") {
    if (n === 1) return { kind: "confirm", add: visible[0] };
    return { kind: "confirm", add: cursor >= 0 && cursor < n ? visible[cursor] : null };
  }
  if (key === "Escape") return { kind: "dismiss" };
  return null;
}
