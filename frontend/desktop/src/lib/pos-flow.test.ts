import { describe, expect, it } from "vitest";
import { firstTimeOnly, latestOnly, readCardRequest, singleFlight } from "./pos-flow";
import { deferred } from "./deferred";

const settled = () => new Promise((r) => setTimeout(r, 0));

function pricer() {
  const calls: { input: number; d: ReturnType<typeof deferred<string>> }[] = [];
  const shown: string[] = [];
  const p = latestOnly<number, string>(
    (input) => {
      const d = deferred<string>();
      calls.push({ input, d });
      return d.promise;
    },
    { answer: (out) => shown.push(out), failure: (err) => shown.push(`error:${String(err)}`) },
  );
  return { p, calls, shown };
}

describe("price preview", () => {
  it("shows only the answer for the newest cart", async () => {
    const { p, calls, shown } = pricer();
    p.ask(1);
    p.ask(2);
    p.ask(3);
    // One call at a time; the carts asked in between collapse into the newest.
    expect(calls.map((c) => c.input)).toEqual([1]);
    calls[0].d.resolve("for 1");
    await settled();
    expect(calls.map((c) => c.input)).toEqual([1, 3]);
    expect(shown).toEqual([]);
    calls[1].d.resolve("for 3");
    await settled();
    expect(shown).toEqual(["for 3"]);
  });

  it("drops a failure that a newer cart overtook, and shows the newest failure", async () => {
    const { p, calls, shown } = pricer();
    p.ask(1);
    p.ask(2);
    calls[0].d.reject("old");
    await settled();
    calls[1].d.reject("新");
    await settled();
    expect(shown).toEqual(["error:新"]);
  });

  it("shows nothing of a cart dropped while it was priced", async () => {
    const { p, calls, shown } = pricer();
    p.ask(1);
    p.drop();
    calls[0].d.resolve("for 1");
    await settled();
    expect(shown).toEqual([]);
    p.ask(2);
    calls[1].d.resolve("for 2");
    await settled();
    expect(shown).toEqual(["for 2"]);
  });
});

describe("checkout in flight", () => {
  it("runs one checkout however often it is asked while out", async () => {
    const once = singleFlight();
    const d = deferred<void>();
    let runs = 0;
    const first = once.run(() => {
      runs++;
      return d.promise;
    });
    expect(await once.run(async () => void runs++)).toBe(false);
    expect(once.busy).toBe(true);
    d.resolve();
    expect(await first).toBe(true);
    expect(runs).toBe(1);
    // Free again after the answer, also after a failure.
    await expect(once.run(() => Promise.reject(new Error("会员余额不足")))).rejects.toThrow("会员余额不足");
    expect(await once.run(async () => void runs++)).toBe(true);
    expect(runs).toBe(2);
  });
});

describe("count-card requests", () => {
  it("acts on each request id once", () => {
    const fresh = firstTimeOnly(2);
    expect([fresh("a"), fresh("a"), fresh("b"), fresh(""), fresh("a")]).toEqual([true, false, true, false, false]);
  });

  it.each([
    [
      "a route",
      { requestId: "170-1", memberId: "7", itemId: "3", cardId: "12", hint: "" },
      { requestId: "170-1", memberId: 7, itemId: 3, cardId: 12, hint: "" },
    ],
    [
      "an event for all items",
      { requestId: "170-2", memberId: 7, itemId: 0, cardId: 0, hint: "请选择项目" },
      { requestId: "170-2", memberId: 7, itemId: 0, cardId: 0, hint: "请选择项目" },
    ],
    ["no member", { requestId: "170-3", memberId: "0" }, null],
    ["no request id", { memberId: "7" }, null],
    ["an id that is no number", { requestId: "x", memberId: "7", cardId: "1e3" }, { requestId: "x", memberId: 7, itemId: 0, cardId: 0, hint: "" }],
    ["nothing", null, null],
  ])("reads %s", (_, source, want) => {
    expect(readCardRequest(source as Record<string, unknown> | null)).toEqual(want);
  });
});
