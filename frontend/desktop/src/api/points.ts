import type {
  PointAddRequest,
  PointDeductRequest,
  PointListRequest,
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
  // The program refuses a value that is no type of record, with its own message.
  list: (r: PointListQuery) => call(S, "List", r as PointListRequest),
  add: (r: PointAddRequest) => call(S, "Add", r),
  deduct: (r: PointDeductRequest) => call(S, "Deduct", r),
};
