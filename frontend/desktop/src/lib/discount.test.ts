import { describe, expect, it } from "vitest";
import { discountLabel, discountText, parseDiscount } from "./discount";

describe("discounts in 折", () => {
  it("shows the shortest exact decimal", () => {
    expect([10000, 9000, 9500, 8850, 1].map(discountText)).toEqual(["10", "9", "9.5", "8.85", "0.001"]);
  });

  it("labels a discount in 折, and none as 无", () => {
    expect([9500, 8855, 10000].map(discountLabel)).toEqual(["9.5 折", "8.855 折", "无"]);
  });

  it("reads typed text digit by digit", () => {
    expect(parseDiscount("8.85")).toBe(8850);
    expect(parseDiscount(" 9.5 ")).toBe(9500);
    expect(parseDiscount("10")).toBe(10000);
    expect(parseDiscount("0.1")).toBe(100);
    for (const bad of ["", "9.", "9.1234", "-1", "abc", "1e3"]) expect(parseDiscount(bad)).toBeNull();
  });
});
