import type {
  EmployeeCreateRequest,
  EmployeeListRequest,
  EmployeeResponse,
  EmployeeStatus,
  EmployeeUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { EmployeeCreateRequest, EmployeeListRequest, EmployeeStatus, EmployeeUpdateRequest } from "@tellam/api-types";
export type Employee = EmployeeResponse;

export const statusLabels: Record<EmployeeStatus, string> = { active: "在职", inactive: "离职" };

const S = "Employee";

export const Employees = {
  list: (r: EmployeeListRequest) => call(S, "List", r),
  // Every live employee of any level and status, as the picker reads them.
  all: () =>
    call(S, "List", { page: 1, pageSize: 0, keyword: "", levelId: 0 }).then(
      (r) => r?.list ?? [],
    ),
  create: (r: EmployeeCreateRequest) => call(S, "Create", r),
  update: (r: EmployeeUpdateRequest) => call(S, "Update", r),
  setStatus: (id: number, status: EmployeeStatus) => call(S, "UpdateStatus", { id, status }),
  remove: (id: number) => call(S, "Delete", id),
};
