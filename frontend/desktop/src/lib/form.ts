import { ref } from "vue";
import { ElMessage } from "element-plus";
import { errorText, fieldErrors, hasFieldErrors, strayFieldErrors } from "./errors";

// One form's round trip to the program: the validation messages go to their
// fields (those the form has no field for, and every other failure, to a
// message at the top of the window).
export function useSubmit(fields: readonly string[] = []) {
  const errors = ref<Record<string, string>>({});
  const busy = ref(false);

  async function submit(fn: () => Promise<unknown>, success?: string): Promise<boolean> {
    if (busy.value) return false;
    busy.value = true;
    errors.value = {};
    try {
      await fn();
      if (success) ElMessage.success(success);
      return true;
    } catch (err) {
      errors.value = fieldErrors(err);
      if (!hasFieldErrors(err)) ElMessage.error(errorText(err));
      else if (fields.length > 0) {
        const stray = strayFieldErrors(err, fields);
        if (stray.length > 0) ElMessage.error(stray.join("；"));
      }
      return false;
    } finally {
      busy.value = false;
    }
  }

  return { errors, busy, submit };
}

// A call whose failure only needs telling.
export async function attempt<T>(fn: () => Promise<T>, success?: string): Promise<T | undefined> {
  try {
    const v = await fn();
    if (success) ElMessage.success(success);
    return v;
  } catch (err) {
    ElMessage.error(errorText(err));
    return undefined;
  }
}
