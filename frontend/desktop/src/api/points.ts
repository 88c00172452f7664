import type {
  PointAddRequest,
  PointAddResponse,
  PointDeductRequest,
  PointDeductResponse,
  PointListRequest,
  PointListResponse,
  PointRecordResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type PointRecord = PointRecordResponse;
// The list's type filter comes from a free select; the program checks it.
export type PointListQuery = Omit<PointListRequest, "type"> & { type?: string };

// The program announces every manual change of points with this event.
export const POINTS_CHANGED = "points-changed";

export const pointTypeLabels: Record<string, string> = {
  award: "充值发放",
  award_revoke: "撤销发放",
  deduct: "手动扣除",
  manual_add: "手动添加",
};

const S = "Points";

export const Points = {
  list: (r: PointListQuery) => call<PointListResponse>(S, "List", r),
  add: (r: PointAddRequest) => call<PointAddResponse>(S, "Add", r),
  deduct: (r: PointDeductRequest) => call<PointDeductResponse>(S, "Deduct", r),
};
