import { describe, expect, it } from "vitest";
import { discountText } from "./labels";

describe("discount text", () => {
  it.each([
    [9000, "9折"],
    [9500, "9.5折"],
    [8850, "8.85折"],
    [10000, "无折扣"],
    [0, "无折扣"],
  ])("%d bp reads %s", (bp, want) => {
    expect(discountText(bp)).toBe(want);
  });
});
