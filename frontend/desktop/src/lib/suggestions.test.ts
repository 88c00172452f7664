import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Suggester } from "./suggestions";
import { deferred } from "./deferred";

describe("suggestions while typing", () => {
  let asked: { keyword: string; answer: ReturnType<typeof deferred<string[]>> }[];
  let shown: string[][];
  let s: Suggester<string>;

  beforeEach(() => {
    vi.useFakeTimers();
    asked = [];
    shown = [];
    s = new Suggester<string>(
      (keyword) => {
        const answer = deferred<string[]>();
        asked.push({ keyword, answer });
        return answer.promise;
      },
      (list) => shown.push(list),
      150,
    );
  });
  afterEach(() => vi.useRealTimers());

  it("asks once for the trimmed keyword when typing stops", async () => {
    s.typed("a");
    vi.advanceTimersByTime(100);
    s.typed("ad");
    vi.advanceTimersByTime(100);
    s.typed(" adm ");
    vi.advanceTimersByTime(149);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(asked.map((a) => a.keyword)).toEqual(["adm"]);
    asked[0].answer.resolve(["admin"]);
    await vi.runAllTimersAsync();
    expect(shown).toEqual([["admin"]]);
  });

  it("clears the list at once for a blank field and asks nothing", () => {
    s.typed("   ");
    vi.runAllTimers();
    expect(asked).toEqual([]);
    expect(shown).toEqual([[]]);
  });

  it("drops an answer overtaken by newer typing", async () => {
    s.typed("ad");
    vi.advanceTimersByTime(150);
    s.typed("adm");
    vi.advanceTimersByTime(150);
    asked[1].answer.resolve(["admin"]);
    asked[0].answer.resolve(["adam", "admin"]);
    await vi.runAllTimersAsync();
    expect(shown).toEqual([["admin"]]);
  });

  it("shows nothing after a cancel, whether the question was asked or still waiting", async () => {
    s.typed("ad");
    vi.advanceTimersByTime(150);
    s.cancel();
    asked[0].answer.resolve(["admin"]);
    s.typed("ca");
    s.cancel();
    await vi.runAllTimersAsync();
    expect(asked.map((a) => a.keyword)).toEqual(["ad"]);
    expect(shown).toEqual([]);
  });

  it("offers nothing when the question fails", async () => {
    s.typed("ad");
    vi.advanceTimersByTime(150);
    asked[0].answer.reject({ kind: "RuntimeError", message: "HTTP 503" });
    await vi.runAllTimersAsync();
    expect(shown).toEqual([[]]);
  });
});
