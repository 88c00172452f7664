import type {
  CommissionEmployeeDetailAllRequest,
  CommissionEmployeeDetailRequest,
  CommissionEmployeeImageExportRequest,
  CommissionEmployeeWindowRequest,
  CommissionExcelExportRequest,
  CommissionPendingPageRequest,
  CommissionEntryStatus,
  CommissionStatsRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type {
  CommissionEmployeeDetailResponse,
  CommissionEntryStatus,
  CommissionPendingPageResponse,
  CommissionStatsSummaryResponse,
} from "@tellam/api-types";

const S = "CommissionStats";

export const CommissionStats = {
  summary: (r: CommissionStatsRequest) => call(S, "Summary", r),
  pendingPage: (r: CommissionPendingPageRequest) => call(S, "PendingPage", r),
  employeeDetail: (r: CommissionEmployeeDetailRequest) =>
    call(S, "EmployeeDetail", r),
  employeeDetailAll: (r: CommissionEmployeeDetailAllRequest) =>
    call(S, "EmployeeDetailAll", r),
  openEmployeeWindow: (r: CommissionEmployeeWindowRequest) => call(S, "OpenEmployeeWindow", r),
  exportEmployeeDetailImage: (r: CommissionEmployeeImageExportRequest) =>
    call(S, "ExportEmployeeDetailImage", r),
  exportExcel: (r: CommissionExcelExportRequest) => call(S, "ExportExcel", r),
};

// How far the commission of a trade has been entered.
export const coverageLabels: Record<CommissionEntryStatus, string> = {
  unset: "未设置提成",
  none: "不计提成",
  set: "已设置提成",
};
