import { onMounted, ref } from "vue";
import { Updater, type UpdateState } from "../api/updater";
import { useEvent } from "./events";

// The update state of the program, kept current by "updater-state-changed".
export function useUpdateState() {
  const state = ref<UpdateState | null>(null);
  useEvent<UpdateState>("updater-state-changed", (e) => {
    state.value = e.data;
  });
  async function reload() {
    try {
      state.value = await Updater.getState();
    } catch {
      // The state comes again with the next event.
    }
  }
  onMounted(reload);
  return { state, reload };
}

export function formatBytes(n: number): string {
  if (n >= 1 << 30) return `${(n / (1 << 30)).toFixed(1)} GB`;
  if (n >= 1 << 20) return `${(n / (1 << 20)).toFixed(1)} MB`;
  if (n >= 1 << 10) return `${(n / (1 << 10)).toFixed(0)} KB`;
  return `${n} B`;
}
