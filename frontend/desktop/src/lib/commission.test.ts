import { describe, expect, it } from "vitest";
import {
  acceptConfirmed,
  contextOfQuery,
  evenShares,
  formatBp,
  formOf,
  parsePercent,
  readForm,
  sharesFor,
} from "./commission";

describe("percent text to basis points", () => {
  it.each([
    ["12.34", 1234],
    ["12.3", 1230],
    ["0.01", 1],
    ["100", 10000],
    [" 7 ", 700],
    ["5%", 500],
    [".5", 50],
    ["0.29", 29],
  ])("reads %j as %i bp", (text, bp) => {
    expect(parsePercent(text)).toBe(bp);
  });
  it.each(["", ".", "1.234", "-1", "abc", "1.2.3"])("refuses %j", (text) => {
    expect(parsePercent(text)).toBeNull();
  });
  it("shows basis points with two decimals", () => {
    expect([1234, 1, 10000, 0].map(formatBp)).toEqual(["12.34", "0.01", "100.00", "0.00"]);
  });
});

describe("shares", () => {
  it("split 100 % exactly, the rest to the first", () => {
    expect(evenShares([5, 2, 9])).toEqual({ 5: "33.34", 2: "33.33", 9: "33.33" });
  });
  it("keep typed shares for the same people and start again for others", () => {
    const typed = { 1: "70.00", 2: "30.00" };
    expect(sharesFor([2, 1], typed)).toEqual(typed);
    expect(sharesFor([1, 3], typed)).toEqual({ 1: "50.00", 3: "50.00" });
  });
});

describe("the form as a draft", () => {
  it("reads only the fields of the chosen modes, by their digits", () => {
    const f = formOf([1, 2], null);
    f.commissionMode = "ratio";
    f.rateText = "12.34";
    f.fixedText = "not read";
    f.shares = { 1: "60", 2: "40" };
    expect(readForm(f)).toEqual({
      draft: {
        performanceMode: "actual",
        performanceAmount: 0,
        commissionMode: "ratio",
        commissionRateBp: 1234,
        fixedAmount: 0,
        shares: [
          { employeeId: 1, shareBp: 6000 },
          { employeeId: 2, shareBp: 4000 },
        ],
      },
      errors: {},
    });
  });
  it("names the fields that do not read", () => {
    const f = formOf([1], null);
    f.commissionMode = "fixed";
    f.fixedText = "1.234";
    f.performanceMode = "specified";
    f.performanceText = "abc";
    expect(Object.keys(readForm(f).errors).sort()).toEqual(["fixedAmount", "performanceAmount"]);
  });
  it("sends no shares without a commission", () => {
    const f = formOf([1], null);
    f.commissionMode = "none";
    expect(readForm(f).draft.shares).toEqual([]);
  });
});

describe("the checkout commission handshake", () => {
  // The route the program builds for a member named "张&三 =a b" (see the
  // window's bound method): one key "ctx", its JSON form-encoded.
  const route =
    "/checkout-commission?ctx=%7B%22requestId%22%3A%22abc123%22%2C%22opener%22%3A%22pos%22%2C%22scene%22%3A%22checkout%22%2C%22actualAmount%22%3A5000%2C%22memberName%22%3A%22%E5%BC%A0%26%E4%B8%89+%3Da+b%22%2C%22employeeIds%22%3A%5B7%5D%2C%22commission%22%3A%7B%22performanceMode%22%3A%22actual%22%2C%22performanceAmount%22%3A0%2C%22commissionMode%22%3A%22fixed%22%2C%22commissionRateBp%22%3A0%2C%22fixedAmount%22%3A500%2C%22shares%22%3A%5B%7B%22employeeId%22%3A7%2C%22shareBp%22%3A10000%7D%5D%7D%7D";
  it("decodes the context of the window's address", () => {
    const query = route.slice(route.indexOf("?") + 1);
    expect(contextOfQuery(query)).toEqual({
      requestId: "abc123",
      opener: "pos",
      scene: "checkout",
      actualAmount: 5000,
      memberName: "张&三 =a b",
      employeeIds: [7],
      commission: {
        performanceMode: "actual",
        performanceAmount: 0,
        commissionMode: "fixed",
        commissionRateBp: 0,
        fixedAmount: 500,
        shares: [{ employeeId: 7, shareBp: 10000 }],
      },
    });
  });
  it("reads no context from an address without one or with broken JSON", () => {
    expect(contextOfQuery("")).toBeNull();
    expect(contextOfQuery("ctx=%7Bbroken")).toBeNull();
  });
  it("takes only the answer to the pending request", () => {
    const answer = { requestId: "r1", employeeIds: [3, 0, 4], commission: null };
    expect(acceptConfirmed("r2", answer)).toBeNull();
    expect(acceptConfirmed("", answer)).toBeNull();
    expect(acceptConfirmed("r1", answer)).toEqual({ employeeIds: [3, 4], commission: null });
  });
});
