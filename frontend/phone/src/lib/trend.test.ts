import { describe, expect, it } from "vitest";
import { trendBars } from "./trend";

const week = (deltas: number[]) => deltas.map((cashDelta, i) => ({ date: `2026-12-1${i}`, cashDelta }));

describe("the cash trend's bars", () => {
  it("puts money out below the zero line, to one scale", () => {
    const { zero, bars } = trendBars(week([3000, -1000, 0]), 100);
    expect(zero).toBe(75);
    expect(bars.map((b) => [b.label, b.value, b.negative, b.y, b.height])).toEqual([
      ["12-10", "30.00", false, 0, 75],
      ["12-11", "-10.00", true, 75, 25],
      ["12-12", "0.00", false, 75, 0],
    ]);
  });

  it("a week without money moved draws flat bars on the bottom line", () => {
    const { zero, bars } = trendBars(week([0, 0]), 80);
    expect(zero).toBe(80);
    expect(bars.every((b) => b.height === 0 && Number.isFinite(b.y))).toBe(true);
  });
});
