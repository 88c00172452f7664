import { ref, type Ref } from "vue";
import { ElMessageBox } from "element-plus";
import "element-plus/es/components/message-box/style/css";
import { errorText } from "./errors";
import { attempt } from "./form";

// A manager screen's rows in the program's display order: loaded whole (a
// shop keeps a handful), moved one place at a time by sending the whole
// shown order back, so that the list stays as the operator sees it.
export function useOrderedRows<T extends { id: number }>(
  fetch: () => Promise<T[]>,
  reorder: (ids: number[]) => Promise<unknown>,
) {
  const rows = ref([]) as Ref<T[]>;
  const loading = ref(false);
  const refused = ref("");

  async function load() {
    loading.value = true;
    try {
      rows.value = await fetch();
      refused.value = "";
    } catch (err) {
      refused.value = errorText(err);
      rows.value = [];
    } finally {
      loading.value = false;
    }
  }

  function move(index: number, delta: number) {
    const ids = rows.value.map((r) => r.id);
    const j = index + delta;
    if (j < 0 || j >= ids.length) return;
    [ids[index], ids[j]] = [ids[j], ids[index]];
    void attempt(() => reorder(ids), "顺序已调整");
  }

  return { rows, loading, refused, load, move };
}

// Deletes after the operator confirms; a refusal is told.
export async function removeAfterConfirm(question: string, title: string, fn: () => Promise<unknown>, done: string) {
  try {
    await ElMessageBox.confirm(question, title, { type: "warning", confirmButtonText: "删除", cancelButtonText: "取消" });
  } catch {
    return;
  }
  await attempt(fn, done);
}
