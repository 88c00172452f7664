// Page logic of the member picker and of the windows that open it: the
// request the picker answers (from its route, replaced by a newer context),
// moving through the list by keys, and the opener's side of the handshake.
import { PickerRequest } from "./employee-picker";

export interface MemberPickerState {
  requestId: string;
  opener: string;
  memberId: number;
}

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

function memberId(v: unknown): number {
  const n = typeof v === "number" ? v : typeof v === "string" && /^\d+$/.test(v.trim()) ? Number(v.trim()) : 0;
  return Number.isSafeInteger(n) && n > 0 ? n : 0;
}

// The request the picker starts with, from the query of its route.
export function pickerStateFromQuery(query: Record<string, unknown>): MemberPickerState {
  return { requestId: text(query.requestId), opener: text(query.opener), memberId: memberId(query.memberId) };
}

// A context event replaces the whole request when it names one; anything
// else leaves the current request as it is.
export function nextPickerState(current: MemberPickerState, context: unknown): MemberPickerState {
  if (!context || typeof context !== "object") return current;
  const c = context as Record<string, unknown>;
  const requestId = text(c.requestId);
  if (requestId === "") return current;
  return { requestId, opener: text(c.opener), memberId: memberId(c.memberId) };
}

// The highlighted row after an arrow key, wrapping at both ends; -1 for an
// empty list.
export function moveActive(active: number, step: number, count: number): number {
  if (count <= 0) return -1;
  if (active < 0 || active >= count) return step > 0 ? 0 : count - 1;
  return (active + step + count) % count;
}

// The opener's side: one pending request at a time, and only its answer
// counts, so that two windows never take each other's choice.
export class MemberPickerRequest {
  private readonly request: PickerRequest;

  constructor(makeId?: () => string) {
    this.request = new PickerRequest(makeId);
  }

  begin(): string {
    return this.request.begin();
  }

  // The chosen member when `requestId` answers the pending request (which
  // then ends); null for any other answer.
  accept(requestId: unknown, id: unknown): number | null {
    const ids = this.request.accept(requestId, [id]);
    return ids && ids.length > 0 ? ids[0] : null;
  }

  cancel(): boolean {
    return this.request.cancel();
  }

  get waiting(): boolean {
    return this.request.waiting;
  }
}
