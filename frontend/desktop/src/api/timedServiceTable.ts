import type {
  TimedServiceTableListRequest,
  TimedServiceTableResponse,
  TimedServiceTableSaveRequest,
  TimedServiceTableUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { TimedServiceTableSaveRequest, TimedServiceTableUpdateRequest } from "@tellam/api-types";
export type TimedServiceTable = TimedServiceTableResponse;

const S = "TimedServiceTable";

export const TimedServiceTables = {
  list: (r: TimedServiceTableListRequest) => call(S, "List", r),
  // Every table, in display order, with whether a service is on it now.
  all: () => call(S, "List", {}).then((r) => r?.list ?? []),
  get: (id: number) => call(S, "Get", id),
  create: (r: TimedServiceTableSaveRequest) => call(S, "Create", r),
  update: (r: TimedServiceTableUpdateRequest) => call(S, "Update", r),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  remove: (id: number) => call(S, "Delete", id),
};
