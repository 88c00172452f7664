import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Repricer, type PriceState } from "./repricer";

// A pricing call per cart, answered when the test says.
function fixture() {
  const asked: { req: number; resolve: (v: string) => void; reject: (e: unknown) => void }[] = [];
  const states: PriceState<string>[] = [];
  const r = new Repricer<number, string>(
    (req) => new Promise((resolve, reject) => asked.push({ req, resolve, reject })),
    (s) => states.push(s),
  );
  const last = () => states[states.length - 1];
  return { r, asked, last };
}

describe("repricing the cart", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("asks once, 250 ms after the last of several changes", async () => {
    const { r, asked, last } = fixture();
    r.change(1);
    vi.advanceTimersByTime(200);
    r.change(2);
    vi.advanceTimersByTime(249);
    expect(asked).toEqual([]);
    expect(last()).toEqual({ pricing: null, pending: true, error: null });
    vi.advanceTimersByTime(1);
    expect(asked.map((a) => a.req)).toEqual([2]);
    asked[0].resolve("price of 2");
    await vi.runAllTimersAsync();
    expect(last()).toEqual({ pricing: "price of 2", pending: false, error: null });
  });

  it("drops a late answer to an earlier cart", async () => {
    const { r, asked, last } = fixture();
    r.change(1);
    vi.advanceTimersByTime(250);
    r.change(2);
    vi.advanceTimersByTime(250);
    asked[1].resolve("price of 2");
    asked[0].resolve("price of 1");
    await vi.runAllTimersAsync();
    expect(last().pricing).toBe("price of 2");
  });

  it("reports a failure of the latest cart, and a newer change clears it", async () => {
    const { r, asked, last } = fixture();
    r.change(1);
    vi.advanceTimersByTime(250);
    asked[0].reject(new Error("refused"));
    await vi.runAllTimersAsync();
    expect(last()).toMatchObject({ pricing: null, pending: false });
    expect(String(last().error)).toContain("refused");
    r.change(2);
    expect(last()).toEqual({ pricing: null, pending: true, error: null });
  });

  it("an emptied cart has no price and asks nothing", async () => {
    const { r, asked, last } = fixture();
    r.change(1);
    r.change(null);
    await vi.runAllTimersAsync();
    expect(asked).toEqual([]);
    expect(last()).toEqual({ pricing: null, pending: false, error: null });
  });

  it("reports nothing once stopped", async () => {
    const { r, asked, last } = fixture();
    r.change(1);
    vi.advanceTimersByTime(250);
    r.stop();
    asked[0].resolve("late");
    await vi.runAllTimersAsync();
    expect(last().pricing).toBeNull();
  });
});
