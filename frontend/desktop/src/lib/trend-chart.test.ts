import { describe, expect, it } from "vitest";
import { axisYuan, BARS_UP_TO, trendOption } from "./trend-chart";

const colours = { in: "blue", out: "red", text: "grey", line: "silver" };
const days = (n: number, value = (i: number) => i * 100) =>
  Array.from({ length: n }, (_, i) => ({ date: `2026-01-${String(i + 1).padStart(2, "0")}`, value: value(i) }));

describe("trend chart", () => {
  it("draws up to a month as bars with their values, longer ranges as a line", () => {
    const short = trendOption(days(7), colours).series[0];
    expect(short.type).toBe("bar");
    expect(short.label.show).toBe(true);
    expect(short.label.formatter({ value: 6460 })).toBe("64.60");
    const long = trendOption(days(BARS_UP_TO + 1), colours).series[0];
    expect(long.type).toBe("line");
    expect(long.label.show).toBe(false);
  });

  it("puts money out below the line in its own colour", () => {
    const [out, zero, inn] = trendOption(days(3, (i) => (i - 1) * 500), colours).series[0].data;
    expect([out.itemStyle.color, out.label.position]).toEqual(["red", "bottom"]);
    expect([zero.itemStyle.color, zero.label.position]).toEqual(["blue", "top"]);
    expect([inn.itemStyle.color, inn.label.position]).toEqual(["blue", "top"]);
  });

  it("labels the days without their year and the axis in yuan", () => {
    expect(trendOption(days(2), colours).xAxis.data).toEqual(["01-01", "01-02"]);
    expect([0, 6460, -150000, 1234567, 100000000].map(axisYuan)).toEqual(["0", "64.6", "-1500", "1.2万", "100万"]);
  });
});
