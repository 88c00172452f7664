import { ref, watch } from "vue";
import { ElMessage } from "element-plus";
import "element-plus/es/components/message/style/css";

// Repeated results (a button pressed twice) show once, with a count.
const tell = (type: "success" | "error", message: string) => ElMessage({ type, message, grouping: true });
import { errorText, fieldErrors, hasFieldErrors, strayFieldErrors } from "./errors";

// One form's round trip to the program: the validation messages go to their
// fields (those the form has no field for, and every other failure, to a
// message at the top of the window).
export function useSubmit(fields: readonly string[] | (() => readonly string[]) = []) {
  const errors = ref<Record<string, string>>({});
  const busy = ref(false);

  async function submit(fn: () => Promise<unknown>, success?: string): Promise<boolean> {
    if (busy.value) return false;
    busy.value = true;
    errors.value = {};
    try {
      await fn();
      if (success) tell("success", success);
      return true;
    } catch (err) {
      errors.value = fieldErrors(err);
      if (!hasFieldErrors(err)) tell("error", errorText(err));
      else {
        const known = typeof fields === "function" ? fields() : fields;
        const stray = strayFieldErrors(err, known);
        if (stray.length > 0) tell("error", stray.join("；"));
      }
      return false;
    } finally {
      busy.value = false;
    }
  }

  // A field's message goes as soon as the field changes: the value it
  // refused is gone. `fields` gives, for each message's key, what it reads.
  function clearOnChange(fields: Record<string, () => unknown>) {
    for (const [key, read] of Object.entries(fields)) {
      watch(read, () => {
        if (!errors.value[key]) return;
        const rest = { ...errors.value };
        delete rest[key];
        errors.value = rest;
      });
    }
  }

  return { errors, busy, submit, clearOnChange };
}

// A call whose failure only needs telling.
export async function attempt<T>(fn: () => Promise<T>, success?: string): Promise<T | undefined> {
  try {
    const v = await fn();
    if (success) tell("success", success);
    return v;
  } catch (err) {
    tell("error", errorText(err));
    return undefined;
  }
}
