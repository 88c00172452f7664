// A member list that grows page by page as the phone scrolls: one page
// asked at a time, and a new search drops whatever an older one still
// answers.
import type { MobileMemberListResponse, MobileMemberSummary } from "../types";

export const PAGE_SIZE = 20;

export class PagedMembers {
  list: MobileMemberSummary[] = [];
  total = 0;
  loading = false;
  private keyword = "";
  private page = 0;
  private generation = 0;

  constructor(
    private readonly fetch: (keyword: string, page: number, size: number) => Promise<MobileMemberListResponse>,
    private readonly size = PAGE_SIZE,
  ) {}

  get finished(): boolean {
    return this.page > 0 && this.list.length >= this.total;
  }

  // A fresh search from its first page.
  async search(keyword: string): Promise<void> {
    this.generation++;
    this.list = [];
    this.total = 0;
    this.page = 0;
    this.loading = false;
    this.keyword = keyword;
    await this.more();
  }

  // The next page, unless one is on its way or all are here.
  async more(): Promise<void> {
    if (this.loading || this.finished) return;
    const generation = this.generation;
    this.loading = true;
    try {
      const answer = await this.fetch(this.keyword, this.page + 1, this.size);
      if (generation !== this.generation) return;
      this.page += 1;
      this.total = answer.total;
      // A member added meanwhile shifts the pages: one already shown is not
      // shown twice.
      const seen = new Set(this.list.map((m) => m.id));
      this.list = [...this.list, ...answer.list.filter((m) => !seen.has(m.id))];
      // An empty page ends the list whatever the total said.
      if (answer.list.length === 0) this.total = this.list.length;
    } finally {
      if (generation === this.generation) this.loading = false;
    }
  }
}
