import { describe, expect, it } from "vitest";
import { setCapture } from "./capture";

describe("key capture calls", () => {
  it("reach the program one after the other, also after a failure", async () => {
    const order: string[] = [];
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    const call = async (active: boolean) => {
      order.push(`start ${active}`);
      if (active) {
        await slow;
        throw new Error("refused");
      }
      order.push(`end ${active}`);
    };
    const on = setCapture(call, true);
    const off = setCapture(call, false);
    await Promise.resolve();
    expect(order).toEqual(["start true"]);
    release();
    await expect(on).rejects.toThrow("refused");
    await off;
    expect(order).toEqual(["start true", "start false", "end false"]);
  });
});
