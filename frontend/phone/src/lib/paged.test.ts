import { describe, expect, it } from "vitest";
import { PagedMembers } from "./paged";
import type { MobileMemberListResponse, MobileMemberSummary } from "../types";

const member = (id: number) => ({ id, nickname: `m${id}` }) as MobileMemberSummary;
const ids = (p: PagedMembers) => p.list.map((m) => m.id);

// Answers from a fixed shop of `count` members, pages of `size`; `hold`
// keeps the answers back until released.
function shop(count: number) {
  const asked: [string, number][] = [];
  const held: (() => void)[] = [];
  let hold = false;
  const fetch = (keyword: string, page: number, size: number): Promise<MobileMemberListResponse> => {
    asked.push([keyword, page]);
    const list = Array.from({ length: count }, (_, i) => member(i + 1)).slice((page - 1) * size, page * size);
    const answer = { total: count, page, pageSize: size, list };
    if (!hold) return Promise.resolve(answer);
    return new Promise((r) => held.push(() => r(answer)));
  };
  return { fetch, asked, held, setHold: (h: boolean) => (hold = h) };
}

describe("the paged member list", () => {
  it("adds pages until the total is shown, then asks no more", async () => {
    const s = shop(5);
    const p = new PagedMembers(s.fetch, 2);
    await p.search("5678");
    await p.more();
    await p.more();
    await p.more();
    expect(ids(p)).toEqual([1, 2, 3, 4, 5]);
    expect(p.finished).toBe(true);
    expect(s.asked).toEqual([["5678", 1], ["5678", 2], ["5678", 3]]);
  });

  it("asks one page at a time", async () => {
    const s = shop(5);
    const p = new PagedMembers(s.fetch, 2);
    s.setHold(true);
    const first = p.search("");
    void p.more();
    expect(s.asked).toEqual([["", 1]]);
    s.held[0]();
    await first;
    expect(ids(p)).toEqual([1, 2]);
  });

  it("a new search drops the answer of the older one", async () => {
    const s = shop(3);
    const p = new PagedMembers(s.fetch, 2);
    s.setHold(true);
    const old = p.search("old");
    const fresh = p.search("new");
    s.held[1]();
    await fresh;
    s.held[0]();
    await old;
    expect(ids(p)).toEqual([1, 2]);
    expect(p.loading).toBe(false);
  });

  it("shows a member once when the pages shift, and an empty page ends the list", async () => {
    const pages: MobileMemberSummary[][] = [[member(1), member(2)], [member(2), member(3)], []];
    const p = new PagedMembers(async (_k, page) => ({ total: 9, page, pageSize: 2, list: pages[page - 1] }), 2);
    await p.search("");
    await p.more();
    await p.more();
    expect(ids(p)).toEqual([1, 2, 3]);
    expect(p.finished).toBe(true);
  });
});
