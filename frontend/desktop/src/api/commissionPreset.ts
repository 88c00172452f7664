import type {
  CommissionPresetCreateRequest,
  CommissionPresetResponse,
  CommissionPresetUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { CommissionPresetType } from "@tellam/api-types";
export type CommissionPreset = CommissionPresetResponse;

const S = "CommissionPreset";

export const CommissionPresets = {
  list: () => call(S, "List").then((l) => l ?? []),
  create: (r: CommissionPresetCreateRequest) => call(S, "Create", r),
  update: (r: CommissionPresetUpdateRequest) => call(S, "Update", r),
  remove: (id: number) => call(S, "Delete", id),
};
