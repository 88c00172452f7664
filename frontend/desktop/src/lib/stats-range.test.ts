import { describe, expect, it } from "vitest";
import { last30Days } from "./stats-range";

describe("last30Days", () => {
  it("counts calendar days back across a month end", () => {
    expect(last30Days(new Date(2023, 2, 1, 15))).toEqual(["2023-01-31", "2023-03-01"]);
    expect(last30Days(new Date(2024, 2, 1, 15))).toEqual(["2024-02-01", "2024-03-01"]); // a leap February
  });
});
