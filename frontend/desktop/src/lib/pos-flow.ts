// The till's timing rules: price previews that show only the newest answer,
// a checkout that runs once however often its key is pressed, and count-card
// requests acted on once each.

export interface LatestOnly<I> {
  ask(input: I): void;
  // Forgets what is asked and in flight: no answer of it will be shown.
  drop(): void;
}

// Runs `run` for the newest input only: while one call is out, later inputs
// wait and replace each other; an answer that a newer input has overtaken
// is dropped, so the page never shows figures of a cart it no longer holds.
export function latestOnly<I, O>(
  run: (input: I) => Promise<O>,
  show: { answer(out: O, input: I): void; failure(err: unknown, input: I): void; busy?(on: boolean): void },
): LatestOnly<I> {
  let inFlight = false;
  let waiting: { input: I } | null = null;
  let generation = 0;

  const start = (input: I) => {
    inFlight = true;
    show.busy?.(true);
    const mine = generation;
    run(input).then(
      (out) => settle(mine, () => show.answer(out, input)),
      (err) => settle(mine, () => show.failure(err, input)),
    );
  };
  const settle = (mine: number, deliver: () => void) => {
    inFlight = false;
    if (waiting) {
      const next = waiting.input;
      waiting = null;
      start(next);
      return;
    }
    show.busy?.(false);
    if (mine === generation) deliver();
  };

  return {
    ask(input) {
      if (inFlight) waiting = { input };
      else start(input);
    },
    drop() {
      generation++;
      waiting = null;
    },
  };
}

// One run at a time: a second call while the first is out does nothing and
// answers false, so one press of the checkout key books one bill.
export function singleFlight(onBusy?: (busy: boolean) => void) {
  let busy = false;
  return {
    get busy() {
      return busy;
    },
    async run(fn: () => Promise<void>): Promise<boolean> {
      if (busy) return false;
      busy = true;
      onBusy?.(true);
      try {
        await fn();
        return true;
      } finally {
        busy = false;
        onBusy?.(false);
      }
    },
  };
}

// Remembers the request ids already acted on. A freshly opened till gets its
// count-card request twice (its route and the window event).
export function firstTimeOnly(keep = 64): (id: string) => boolean {
  const seen: string[] = [];
  return (id) => {
    if (id === "" || seen.includes(id)) return false;
    seen.push(id);
    if (seen.length > keep) seen.shift();
    return true;
  };
}

// The till's count-card request, from its route or the window event.
export interface PosTimesCardCheckout {
  requestId: string;
  memberId: number;
  itemId: number;
  cardId: number;
  hint: string;
}

const whole = (v: unknown): number => {
  const n = typeof v === "number" ? v : typeof v === "string" && /^\d+$/.test(v.trim()) ? Number(v.trim()) : 0;
  return Number.isSafeInteger(n) && n > 0 ? n : 0;
};
const text = (v: unknown): string => (typeof v === "string" ? v : Array.isArray(v) && typeof v[0] === "string" ? v[0] : "");

// A request needs its id and its member; anything else is no request.
export function readCardRequest(source: Record<string, unknown> | null | undefined): PosTimesCardCheckout | null {
  if (!source || typeof source !== "object") return null;
  const first = (k: string) => (Array.isArray(source[k]) ? (source[k] as unknown[])[0] : source[k]);
  const requestId = text(first("requestId")).trim();
  const memberId = whole(first("memberId"));
  if (requestId === "" || memberId === 0) return null;
  return {
    requestId,
    memberId,
    itemId: whole(first("itemId")),
    cardId: whole(first("cardId")),
    hint: text(first("hint")),
  };
}
