// Prices the cart again a moment after each change, so that tapping "+"
// five times asks the program once. Only the answer to the latest change
// counts: a slower answer to an earlier cart is dropped, and while a change
// waits for its price the page has no price to check out with.

export interface PriceState<Res> {
  // The price of the cart as it stands now; null while one is awaited, after
  // a failure, or for a cart with nothing to price.
  pricing: Res | null;
  pending: boolean;
  error: unknown;
}

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export const REPRICE_DELAY_MS = 250;

export class Repricer<Req, Res> {
  private seq = 0;
  private timer: unknown = null;

  constructor(
    private readonly price: (req: Req) => Promise<Res>,
    private readonly update: (state: PriceState<Res>) => void,
    private readonly delay = REPRICE_DELAY_MS,
    private readonly timers: Timers = realTimers,
  ) {}

  // The cart changed to `req`; null when there is nothing to price.
  change(req: Req | null): void {
    const seq = ++this.seq;
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    if (req === null) {
      this.update({ pricing: null, pending: false, error: null });
      return;
    }
    this.update({ pricing: null, pending: true, error: null });
    this.timer = this.timers.set(() => {
      this.timer = null;
      this.price(req).then(
        (pricing) => {
          if (seq === this.seq) this.update({ pricing, pending: false, error: null });
        },
        (error: unknown) => {
          if (seq === this.seq) this.update({ pricing: null, pending: false, error });
        },
      );
    }, this.delay);
  }

  // The page is left: nothing more is asked or reported.
  stop(): void {
    this.seq++;
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }
}
