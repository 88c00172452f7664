import type { EmployeeLevelCreateRequest, EmployeeLevelResponse, EmployeeLevelUpdateRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { EmployeeLevelCreateRequest, EmployeeLevelUpdateRequest } from "@tellam/api-types";
export type EmployeeLevel = EmployeeLevelResponse;

const S = "EmployeeLevel";

export const EmployeeLevels = {
  // By id: the default level first.
  list: () => call(S, "List").then((l) => l ?? []),
  create: (r: EmployeeLevelCreateRequest) => call(S, "Create", r),
  update: (r: EmployeeLevelUpdateRequest) => call(S, "Update", r),
  remove: (id: number) => call(S, "Delete", id),
};
