import type { EmployeePickerOpenRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { EmployeePickerOpenRequest } from "@tellam/api-types";

// The handshake between the employee picker and the window that opened it.
export interface EmployeePickerContext {
  requestId: string;
  opener: string;
  employeeIds: number[];
}
export interface EmployeePickerConfirmed {
  requestId: string;
  employeeIds: number[];
}
export interface EmployeePickerDismiss {
  opener: string;
}

export const employeePickerEvents = {
  context: "employee-picker-context",
  confirmed: "employee-picker-confirmed",
  dismiss: "employee-picker-dismiss",
} as const;

const S = "EmployeePicker";

export const EmployeePicker = {
  open: (r: EmployeePickerOpenRequest) => call(S, "OpenPicker", r),
};
