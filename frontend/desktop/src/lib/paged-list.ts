import { ref, type Ref } from "vue";
import { errorText } from "./errors";

export interface ListPage<T> {
  total: number;
  list: T[];
}

// One page of a record list at a time. Only the newest answer is shown when
// loads overlap; a failure takes the list's place; a page that the records
// no longer fill (rows deleted meanwhile) falls back to the last page that
// has rows.
export function usePagedList<T>(
  fetch: (page: number, pageSize: number) => Promise<ListPage<T> | null | undefined>,
  pageSize = 20,
) {
  const page = ref(1);
  const total = ref(0);
  const rows = ref([]) as Ref<T[]>;
  const loading = ref(false);
  const refused = ref("");

  let loads = 0;
  async function load(): Promise<void> {
    const mine = ++loads;
    loading.value = true;
    try {
      const r = await fetch(page.value, pageSize);
      if (mine !== loads) return;
      rows.value = r?.list ?? [];
      total.value = r?.total ?? 0;
      if (rows.value.length === 0 && page.value > 1 && total.value > 0) {
        page.value = Math.ceil(total.value / pageSize);
        return void load();
      }
      refused.value = "";
    } catch (err) {
      if (mine === loads) refused.value = errorText(err);
    } finally {
      if (mine === loads) loading.value = false;
    }
  }

  // A new search starts at the first page.
  function search() {
    page.value = 1;
    void load();
  }

  return { pageSize, page, total, rows, loading, refused, load, search };
}
