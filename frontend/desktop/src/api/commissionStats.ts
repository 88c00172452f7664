import type {
  CommissionEmployeeDetailAllRequest,
  CommissionEmployeeDetailRequest,
  CommissionEmployeeDetailResponse,
  CommissionEmployeeImageExportRequest,
  CommissionEmployeeImageExportResponse,
  CommissionEmployeeWindowRequest,
  CommissionExcelExportRequest,
  CommissionExcelExportResponse,
  CommissionPendingPageRequest,
  CommissionPendingPageResponse,
  CommissionStatsRequest,
  CommissionStatsSummaryResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type {
  CommissionEmployeeDetailResponse,
  CommissionPendingPageResponse,
  CommissionStatsSummaryResponse,
} from "@tellam/api-types";

const S = "CommissionStats";

export const CommissionStats = {
  summary: (r: CommissionStatsRequest) => call<CommissionStatsSummaryResponse>(S, "Summary", r),
  pendingPage: (r: CommissionPendingPageRequest) => call<CommissionPendingPageResponse>(S, "PendingPage", r),
  employeeDetail: (r: CommissionEmployeeDetailRequest) =>
    call<CommissionEmployeeDetailResponse>(S, "EmployeeDetail", r),
  employeeDetailAll: (r: CommissionEmployeeDetailAllRequest) =>
    call<CommissionEmployeeDetailResponse>(S, "EmployeeDetailAll", r),
  openEmployeeWindow: (r: CommissionEmployeeWindowRequest) => call(S, "OpenEmployeeWindow", r),
  exportEmployeeDetailImage: (r: CommissionEmployeeImageExportRequest) =>
    call<CommissionEmployeeImageExportResponse>(S, "ExportEmployeeDetailImage", r),
  exportExcel: (r: CommissionExcelExportRequest) => call<CommissionExcelExportResponse>(S, "ExportExcel", r),
};

// How far the commission of a trade has been entered.
export const coverageLabels: Record<string, string> = {
  unset: "未设置提成",
  none: "不计提成",
  set: "已设置提成",
};
