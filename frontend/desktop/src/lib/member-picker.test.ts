import { describe, expect, it } from "vitest";
import { MemberPickerRequest, moveActive, nextPickerState, pickerStateFromQuery } from "./member-picker";

describe("member picker", () => {
  it("starts from its route and keeps only what makes sense", () => {
    expect(pickerStateFromQuery({ requestId: "abc", opener: "recharge", memberId: "12" })).toEqual({
      requestId: "abc",
      opener: "recharge",
      memberId: 12,
    });
    expect(pickerStateFromQuery({ memberId: "-3" })).toEqual({ requestId: "", opener: "", memberId: 0 });
    expect(pickerStateFromQuery({ requestId: ["a", "b"], memberId: "x" })).toEqual({ requestId: "", opener: "", memberId: 0 });
  });

  it("takes a newer request only when it names one", () => {
    const first = { requestId: "r1", opener: "recharge", memberId: 4 };
    expect(nextPickerState(first, { requestId: "r2", opener: "withdrawal" })).toEqual({
      requestId: "r2",
      opener: "withdrawal",
      memberId: 0,
    });
    expect(nextPickerState(first, { requestId: "", opener: "withdrawal", memberId: 9 })).toBe(first);
    expect(nextPickerState(first, null)).toBe(first);
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [-1, 1, 3, 0],
    [-1, -1, 3, 2],
    [5, 1, 3, 0],
    [0, 1, 0, -1],
  ])("moves from %i by %i among %i to %i", (from, step, count, to) => {
    expect(moveActive(from, step, count)).toBe(to);
  });

  // Two windows ask one after the other: the picker answers the second, and
  // the first window's old request is no longer pending anywhere.
  it("takes only the answer to its own pending request", () => {
    let n = 0;
    const recharge = new MemberPickerRequest(() => `recharge${++n}`);
    const withdrawal = new MemberPickerRequest(() => `withdrawal${++n}`);
    const r = recharge.begin();
    const w = withdrawal.begin();
    expect(recharge.accept(w, 7)).toBeNull();
    expect(recharge.waiting).toBe(true);
    expect(withdrawal.accept(w, 7)).toBe(7);
    expect(withdrawal.accept(w, 7)).toBeNull();
    expect(recharge.accept(r, 0)).toBeNull();
    expect(recharge.waiting).toBe(false);
  });
});
