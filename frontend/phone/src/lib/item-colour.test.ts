import { describe, expect, it } from "vitest";
import { ITEM_COLOURS, itemColour } from "./item-colour";

describe("item card colours", () => {
  it.each([
    ["a named key", "green", 7, "green"],
    ["a named key in another case, with spaces", " Purple ", 7, "purple"],
    ["no key: chosen by the item", "", 0, ITEM_COLOURS[0]],
    ["no key: the next item differs", "", 1, ITEM_COLOURS[1]],
  ])("%s", (_, key, id, want) => {
    expect(itemColour(key, id)).toBe(want);
  });

  it("an unknown key gives one palette colour whatever the item", () => {
    const c = itemColour("abc123", 1);
    expect(ITEM_COLOURS).toContain(c);
    expect(itemColour("abc123", 2)).toBe(c);
  });
});
