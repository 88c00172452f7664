import type {
  ConsumeItemCreateRequest,
  ConsumeItemListRequest,
  ConsumeItemResponse,
  ConsumeItemUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { ConsumeItemCreateRequest, ConsumeItemListRequest, ConsumeItemUpdateRequest } from "@tellam/api-types";
export type ConsumeItem = ConsumeItemResponse;

const S = "ConsumeItem";

export const ConsumeItems = {
  list: (r: ConsumeItemListRequest) => call(S, "List", r),
  // Every item passing the filter, in catalogue order.
  all: (enabled?: boolean) =>
    call(S, "List", enabled === undefined ? {} : { enabled }).then((r) => r?.list ?? []),
  get: (id: number) => call(S, "Get", id),
  orderForMember: (memberId: number) => call(S, "OrderForMember", memberId).then((l) => l ?? []),
  create: (r: ConsumeItemCreateRequest) => call(S, "Create", r),
  update: (r: ConsumeItemUpdateRequest) => call(S, "Update", r),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  setEnabled: (id: number, enabled: boolean) => call(S, "SetEnabled", { id, enabled }),
  remove: (id: number) => call(S, "Delete", id),
};
