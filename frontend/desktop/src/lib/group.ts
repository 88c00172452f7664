import { onMounted, reactive, ref } from "vue";
import { errorText } from "./errors";
import { useSubmit } from "./form";

// One settings group: read when shown, saved as a whole, each validation
// message at its field.
export function useGroup<T extends object>(
  initial: T,
  get: () => Promise<T>,
  save: (v: T) => Promise<unknown>,
  fields: readonly string[],
) {
  const form = reactive({ ...initial });
  const loadError = ref("");
  const { errors, busy, submit } = useSubmit(fields);

  async function load() {
    try {
      Object.assign(form, await get());
      loadError.value = "";
    } catch (err) {
      loadError.value = errorText(err);
    }
  }

  async function store(success = "已保存"): Promise<boolean> {
    const ok = await submit(() => save(Object.assign({}, form) as T), success);
    if (ok) await load();
    return ok;
  }

  onMounted(load);
  return { form, loadError, errors, busy, load, store };
}
