import type { ConsumeItemPickerOpenRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { ConsumeItemPickerOpenRequest } from "@tellam/api-types";

// The handshake between the picker window and the window that opened it.
export interface ConsumeItemPickerContext {
  requestId: string;
  opener: string;
  memberId: number;
  itemIds: number[];
}
export interface ConsumeItemPickerConfirmed {
  requestId: string;
  itemIds: number[];
}
export interface ConsumeItemPickerDismiss {
  opener: string;
}

export const pickerEvents = {
  context: "consume-item-picker-context",
  confirmed: "consume-item-picker-confirmed",
  dismiss: "consume-item-picker-dismiss",
} as const;

const S = "ConsumeItemPicker";

export const ConsumeItemPicker = {
  open: (r: ConsumeItemPickerOpenRequest) => call(S, "OpenPicker", r),
};
