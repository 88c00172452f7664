import type { MemberPickerOpenRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { MemberPickerOpenRequest } from "@tellam/api-types";

// The handshake between the member picker and the window that opened it.
export interface MemberPickerContext {
  requestId: string;
  opener: string;
  memberId: number;
}
export interface MemberPickerSelected {
  requestId: string;
  memberId: number;
}
export interface MemberPickerDismiss {
  opener: string;
}

export const memberPickerEvents = {
  context: "member-picker-context",
  selected: "member-picker-selected",
  dismiss: "member-picker-dismiss",
} as const;

const S = "MemberPicker";

export const MemberPicker = {
  open: (r: MemberPickerOpenRequest) => call(S, "OpenPicker", r),
};
