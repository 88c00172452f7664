import { onUnmounted } from "vue";
import { ConsumeItemPicker, pickerEvents, type ConsumeItemPickerConfirmed } from "../api/consumeItemPicker";
import { EmployeePicker, employeePickerEvents, type EmployeePickerConfirmed } from "../api/employeePicker";
import { emit, windowName } from "./bridge";
import { PickerRequest } from "./employee-picker";
import { useEvent } from "./events";
import { attempt } from "./form";
import { newRequestId } from "./item-picker";

// The opener's side of the picker windows. A picker answers every window
// that listens; the opener takes only the answer to its own latest request,
// and withdraws a request still open when it goes away (or the form that
// asked closes), so that a picker left open answers nobody. After asking, the
// opener sends the same request as the context event: a picker window that
// was already open keeps its route and learns of the new request only so.
function usePickerOpener<T extends { requestId: string }, R extends { requestId: string }>(
  pending: PickerRequest,
  request: (requestId: string, ids: number[]) => R,
  ask: (r: R) => Promise<unknown>,
  events: { context: string; confirmed: string; dismiss: string },
  idsOf: (answer: T) => unknown,
  picked: (ids: number[]) => void,
) {
  async function open(ids: number[]) {
    const r = request(pending.begin(), ids);
    let asked = false;
    await attempt(async () => {
      await ask(r);
      asked = true;
    });
    if (asked) void emit(events.context, r).catch(() => {});
  }
  function dismiss() {
    if (pending.cancel()) void emit(events.dismiss, { opener: windowName() }).catch(() => {});
  }
  useEvent<T>(events.confirmed, (e) => {
    if (!e.data) return;
    const ids = pending.accept(e.data.requestId, idsOf(e.data));
    if (ids) picked(ids);
  });
  onUnmounted(dismiss);
  return { open, dismiss };
}

// Call from a component's setup; `picked` receives the chosen item ids.
export const useItemPicker = (picked: (ids: number[]) => void) =>
  usePickerOpener(
    new PickerRequest(newRequestId),
    (requestId, itemIds) => ({ requestId, opener: windowName(), memberId: 0, itemIds }),
    (r) => ConsumeItemPicker.open(r),
    pickerEvents,
    (a: ConsumeItemPickerConfirmed) => a.itemIds,
    picked,
  );

// Call from a component's setup; `picked` receives the chosen employee ids.
export const useEmployeePicker = (picked: (ids: number[]) => void) =>
  usePickerOpener(
    new PickerRequest(),
    (requestId, employeeIds) => ({ requestId, opener: windowName(), employeeIds }),
    (r) => EmployeePicker.open(r),
    employeePickerEvents,
    (a: EmployeePickerConfirmed) => a.employeeIds,
    picked,
  );
