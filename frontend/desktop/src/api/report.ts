import type {
  BalanceStatsBucketResponse,
  BalanceStatsMemberPageRequest,
  BalanceStatsRequest,
  CashStatsMemberPageRequest,
  CashStatsRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type {
  BalanceStatsMemberPageResponse,
  BalanceStatsSummaryResponse,
  CashStatsMemberPageResponse,
  CashStatsSummaryResponse,
  DashboardFeedSegmentResponse,
  DashboardSummaryResponse,
} from "@tellam/api-types";

export const Dashboard = {
  summary: () => call("Dashboard", "Summary"),
};

export const CashStats = {
  summary: (r: CashStatsRequest) => call("CashStats", "Summary", r),
  memberPage: (r: CashStatsMemberPageRequest) => call("CashStats", "MemberPage", r),
};

export const BalanceStats = {
  summary: (r: BalanceStatsRequest) => call("BalanceStats", "Summary", r),
  memberPage: (r: BalanceStatsMemberPageRequest) =>
    call("BalanceStats", "MemberPage", r),
};

export const bucketLabels: Record<BalanceStatsBucketResponse["bucket"], string> = {
  zero: "0 及以下",
  under100: "100 元以下",
  "100to500": "100–500 元",
  "500to1000": "500–1000 元",
  "1000to5000": "1000–5000 元",
  over5000: "5000 元以上",
};
