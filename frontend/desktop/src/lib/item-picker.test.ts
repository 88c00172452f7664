import { describe, expect, it } from "vitest";
import { inOrder, matchesKeyword, newRequestId, parsePickerIds } from "./item-picker";

const wash = { id: 1, name: "洗剪吹", namePinyin: "xijianchui", nameInitial: "xjc" };

describe("item picker", () => {
  it.each([
    ["3,9", [3, 9]],
    ["5,3,5", [5, 3]],
    ["0,-1,2.5,x,,7", [7]],
    [" 4 , 8 ", [4, 8]],
    ["99999999999999999999", []],
    ["", []],
    [null, []],
  ])("reads the ids of %j", (text, ids) => {
    expect(parsePickerIds(text)).toEqual(ids);
  });

  it.each([
    ["", true],
    ["剪", true],
    ["xijian", true],
    ["Xi Jian", true],
    ["XJC", true],
    ["jc", true],
    ["烫", false],
    ["tf", false],
    ["  ", true],
  ])("matches %j: %s", (keyword, hit) => {
    expect(matchesKeyword(wash, keyword)).toBe(hit);
  });

  it("orders by the given ids, with the rest after them", () => {
    const items = [1, 2, 3, 4, 5].map((id) => ({ id }));
    expect(inOrder(items, [4, 1, 3]).map((i) => i.id)).toEqual([4, 1, 3, 2, 5]);
    expect(inOrder(items, []).map((i) => i.id)).toEqual([1, 2, 3, 4, 5]);
  });

  it("makes request ids the program accepts", () => {
    const a = newRequestId();
    expect(a).toMatch(/^[0-9a-f]{16}$/);
    expect(newRequestId()).not.toBe(a);
  });
});
