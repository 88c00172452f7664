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
// asked closes), so that a picker left open answers nobody.
function usePickerOpener<T extends { requestId: string }>(
  pending: PickerRequest,
  ask: (requestId: string, ids: number[]) => Promise<unknown>,
  events: { confirmed: string; dismiss: string },
  idsOf: (answer: T) => unknown,
  picked: (ids: number[]) => void,
) {
  function open(ids: number[]) {
    const requestId = pending.begin();
    void attempt(() => ask(requestId, ids));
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
  usePickerOpener<ConsumeItemPickerConfirmed>(
    new PickerRequest(newRequestId),
    (requestId, itemIds) => ConsumeItemPicker.open({ requestId, opener: windowName(), memberId: 0, itemIds }),
    pickerEvents,
    (a) => a.itemIds,
    picked,
  );

// Call from a component's setup; `picked` receives the chosen employee ids.
export const useEmployeePicker = (picked: (ids: number[]) => void) =>
  usePickerOpener<EmployeePickerConfirmed>(
    new PickerRequest(),
    (requestId, employeeIds) => EmployeePicker.open({ requestId, opener: windowName(), employeeIds }),
    employeePickerEvents,
    (a) => a.employeeIds,
    picked,
  );
