import { describe, expect, it } from "vitest";
import { employeePickerKey, matchesEmployee, newPickerRequestId, PickerRequest } from "./employee-picker";

const zhang = { id: 12, name: "张三", namePinyin: "zhangsan", nameInitial: "zs", levelId: 2, status: "active" };
const any = { keyword: "", levelId: 0, status: "" };

describe("employee picker", () => {
  it.each([
    [{ ...any }, true],
    [{ ...any, keyword: "张" }, true],
    [{ ...any, keyword: "ZS" }, true],
    [{ ...any, keyword: "12" }, true],
    [{ ...any, keyword: "#12" }, true],
    [{ ...any, keyword: "1" }, false],
    [{ ...any, keyword: "李" }, false],
    [{ ...any, levelId: 2 }, true],
    [{ ...any, levelId: 3 }, false],
    [{ ...any, status: "inactive" }, false],
    [{ keyword: "zhang", levelId: 2, status: "active" }, true],
  ])("filters %j: %s", (f, hit) => {
    expect(matchesEmployee(zhang, f)).toBe(hit);
  });

  it("makes request ids of 32 hex digits, or a fallback the program accepts", () => {
    expect(newPickerRequestId()).toMatch(/^[0-9a-f]{32}$/);
    expect(newPickerRequestId(null)).toMatch(/^r[0-9a-z]+$/);
  });

  it("takes only the answer to its pending request", () => {
    let n = 0;
    const req = new PickerRequest(() => `req${++n}`);
    expect(req.accept("req1", [1])).toBeNull();
    const first = req.begin();
    const second = req.begin();
    expect(req.accept(first, [5])).toBeNull();
    expect(req.accept(second, [5, 0, 3])).toEqual([5, 3]);
    expect(req.accept(second, [5])).toBeNull();
    req.begin();
    expect(req.cancel()).toBe(true);
    expect(req.cancel()).toBe(false);
  });

  it.each([
    ["Enter with one tile picks it", "Enter", [7], -1, { kind: "confirm", add: 7 }],
    ["Enter with several and no cursor confirms the selection", "Enter", [7, 8], -1, { kind: "confirm", add: null }],
    ["Enter picks the tile under the cursor", "Enter", [7, 8, 9], 1, { kind: "confirm", add: 8 }],
    ["Enter with nothing shown confirms the selection", "Enter", [], -1, { kind: "confirm", add: null }],
    ["a cursor left behind by a narrower list picks nothing", "Enter", [7, 8], 5, { kind: "confirm", add: null }],
    ["ArrowDown starts at the first tile", "ArrowDown", [7, 8, 9], -1, { kind: "cursor", cursor: 0 }],
    ["ArrowUp starts at the last tile", "ArrowUp", [7, 8, 9], -1, { kind: "cursor", cursor: 2 }],
    ["ArrowDown wraps round", "ArrowDown", [7, 8, 9], 2, { kind: "cursor", cursor: 0 }],
    ["arrows over nothing do nothing", "ArrowDown", [], -1, null],
    ["Escape gives up", "Escape", [7], 0, { kind: "dismiss" }],
    ["other keys are the search box's", "a", [7], 0, null],
  ])("%s", (_, key, visible, cursor, action) => {
    expect(employeePickerKey(key, visible, cursor)).toEqual(action);
  });
});
