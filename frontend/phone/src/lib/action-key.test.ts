import { describe, expect, it } from "vitest";
import { ActionKeys, newActionKey } from "./action-key";

describe("action keys", () => {
  it("are 32 characters the program accepts, and differ", () => {
    const a = newActionKey();
    expect(a).toMatch(/^[0-9a-f]{32}$/);
    expect(newActionKey()).not.toBe(a);
  });

  const counter = () => {
    let n = 0;
    return new ActionKeys(() => `key-${++n}`);
  };
  const body = { packId: 3, rechargeAmt: 0 };

  it.each([
    ["the same action pressed again reuses its key", (k: ActionKeys) => k.keyFor("/r/1", { ...body }), "key-1"],
    ["another body gets a new key", (k: ActionKeys) => k.keyFor("/r/1", { ...body, packId: 4 }), "key-2"],
    ["another route gets a new key", (k: ActionKeys) => k.keyFor("/r/2", body), "key-2"],
    [
      "the same action after it went through is a new one",
      (k: ActionKeys) => {
        k.done();
        return k.keyFor("/r/1", body);
      },
      "key-2",
    ],
  ])("%s", (_, second, want) => {
    const keys = counter();
    expect(keys.keyFor("/r/1", body)).toBe("key-1");
    expect(second(keys)).toBe(want);
  });

  it("going back to an earlier action after another is a new action", () => {
    const keys = counter();
    keys.keyFor("/r/1", body);
    keys.keyFor("/r/1", { ...body, packId: 4 });
    expect(keys.keyFor("/r/1", body)).toBe("key-3");
  });
});
