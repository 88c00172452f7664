import type {
  PointAddRequest,
  PointDeductRequest,
  PointListRequest,
  PointRecordResponse,
  PointType,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type PointRecord = PointRecordResponse;

// The program announces every manual change of points with this event.
export const POINTS_CHANGED = "points-changed";

export const pointTypeLabels: Record<PointType, string> = {
  award: "充值发放",
  award_revoke: "撤销发放",
  deduct: "手动扣除",
  manual_add: "手动添加",
};

// Whether a value read from a row is one of the types of record.
export const isPointType = (v: unknown): v is PointType => typeof v === "string" && Object.hasOwn(pointTypeLabels, v);

const S = "Points";

export const Points = {
  list: (r: PointListRequest) => call(S, "List", r),
  add: (r: PointAddRequest) => call(S, "Add", r),
  deduct: (r: PointDeductRequest) => call(S, "Deduct", r),
};
