import type {
  RechargePackCreateRequest,
  RechargePackListRequest,
  RechargePackResponse,
  RechargePackUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { RechargePackCreateRequest, RechargePackListRequest, RechargePackUpdateRequest } from "@tellam/api-types";
export type RechargePack = RechargePackResponse;

const S = "RechargePack";

export const RechargePacks = {
  list: (r: RechargePackListRequest) => call(S, "List", r),
  // Every pack, disabled ones too, in display order.
  all: () => call(S, "List", {}).then((r) => r?.list ?? []),
  get: (id: number) => call(S, "Get", id),
  create: (r: RechargePackCreateRequest) => call(S, "Create", r),
  update: (r: RechargePackUpdateRequest) => call(S, "Update", r),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  setEnabled: (id: number, enabled: boolean) => call(S, "SetEnabled", { id, enabled }),
  remove: (id: number) => call(S, "Delete", id),
};
