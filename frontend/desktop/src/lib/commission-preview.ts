import { ref, watch, type Ref } from "vue";
import type { CommissionPreview } from "../api/trade";
import { readForm, type CommissionDraft, type CommissionForm } from "./commission";
import { errorText, fieldErrors, hasFieldErrors } from "./errors";
import { latestOnly } from "./pos-flow";

// The preview of a commission form, asked again as the form changes; only
// the answer to the latest form is shown. A form that does not read shows
// its field messages and asks nothing.
export function useCommissionPreview(
  form: Ref<CommissionForm>,
  ask: (employeeIds: number[], draft: CommissionDraft) => Promise<CommissionPreview>,
) {
  const preview = ref<CommissionPreview | null>(null);
  const failure = ref("");
  const errors = ref<Record<string, string>>({});
  const asker = latestOnly((input: { ids: number[]; draft: CommissionDraft }) => ask(input.ids, input.draft), {
    answer: (p) => {
      preview.value = p;
      failure.value = "";
      errors.value = {};
    },
    failure: (err) => {
      preview.value = null;
      errors.value = fieldErrors(err);
      failure.value = hasFieldErrors(err) ? Object.values(fieldErrors(err)).join("；") : errorText(err);
    },
  });
  function refresh() {
    const read = readForm(form.value);
    if (Object.keys(read.errors).length > 0) {
      asker.drop();
      preview.value = null;
      errors.value = read.errors;
      failure.value = Object.values(read.errors).join("；");
      return;
    }
    asker.ask({ ids: [...form.value.employeeIds], draft: read.draft });
  }
  watch(form, refresh, { deep: true });
  return { preview, failure, errors, refresh };
}
