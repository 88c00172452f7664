import { afterEach, describe, expect, it, vi } from "vitest";
import { announce } from "./bridge";

// The page's side of the bridge, as the shell's script would put it there.
function page(emit: (name: string, data?: unknown) => Promise<unknown>) {
  (globalThis as { window?: unknown }).window = { tellam: { emit } };
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
  vi.restoreAllMocks();
});

describe("announce", () => {
  it("sends the event and says nothing when it is delivered", async () => {
    const emit = vi.fn(() => Promise.resolve(null));
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    page(emit);
    await announce("bill-changed", true);
    expect(emit).toHaveBeenCalledWith("bill-changed", true);
    expect(logged).not.toHaveBeenCalled();
  });

  it("logs a refused event, and one the page could not send at all, instead of dropping it", async () => {
    const refusal = { kind: "TypeError", message: "bill-changed 的数据无法编码", cause: null };
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    page(() => Promise.reject(refusal));
    await expect(announce("bill-changed", true)).resolves.toBeUndefined();
    expect(logged).toHaveBeenCalledWith("tellam: event bill-changed was not sent", refusal);

    (globalThis as { window?: unknown }).window = {};  // no bridge on the page
    await announce("bill-changed", true);
    expect(logged).toHaveBeenCalledTimes(2);
    expect(logged.mock.calls[1][1]).toMatchObject({ message: "页面未连接到程序" });
  });
});
