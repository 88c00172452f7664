import { describe, expect, it } from "vitest";
import { formatFen, outgoingFen, parseYuan, unsignedFen } from "./money";

describe("yuan text to fen", () => {
  it.each([
    ["12", 1200],
    ["12.5", 1250],
    ["12.50", 1250],
    ["0.01", 1],
    [".5", 50],
    ["5.", 500],
    ["19.99", 1999],
    ["0.29", 29],
    ["1.15", 115],
    [" 007.10 ", 710],
    ["¥3", 300],
    ["100000", 10000000],
  ])("reads %j as %i fen", (text, fen) => {
    expect(parseYuan(text)).toBe(fen);
  });

  it.each(["", " ", ".", "1.234", "1,5", "abc", "1e3", "1.2.3", "+1", "-1", "１２", "Infinity", "99999999999999999"])(
    "refuses %j",
    (text) => {
      expect(parseYuan(text)).toBeNull();
    },
  );

  it("takes a sign only when asked", () => {
    expect(parseYuan("-0.05", { allowNegative: true })).toBe(-5);
    expect(parseYuan("-0", { allowNegative: true })).toBe(0);
  });
});

describe("fen to yuan text", () => {
  it.each([
    [0, "0.00"],
    [1, "0.01"],
    [29, "0.29"],
    [1999, "19.99"],
    [10000000, "100000.00"],
    [-5, "-0.05"],
    [-1250, "-12.50"],
  ])("shows %i fen as %j", (fen, text) => {
    expect(formatFen(fen)).toBe(text);
  });

  it("round-trips every amount it shows", () => {
    for (const fen of [0, 1, 9, 10, 99, 100, 101, 115, 1999, 123456789]) expect(parseYuan(formatFen(fen))).toBe(fen);
  });

  it("shows money out with its minus, but never a signed zero", () => {
    expect([6460, -6460, 0, -0].map(outgoingFen)).toEqual(["-64.60", "-64.60", "0.00", "0.00"]);
    expect([6460, -6460, 0].map(unsignedFen)).toEqual(["64.60", "64.60", "0.00"]);
  });

  it("shows nothing for a value that is no whole number of fen", () => {
    expect(formatFen(1.5)).toBe("");
    expect(formatFen(Number.NaN)).toBe("");
  });
});
