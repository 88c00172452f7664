import type {
  TimedServiceDetailResponse,
  TimedServiceIntervalResponse,
  TimedServiceListRequest,
  TimedServiceOpenRequest,
  TimedServiceResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { TimedServiceListRequest, TimedServiceOpenRequest } from "@tellam/api-types";
export type TimedService = TimedServiceResponse;
export type TimedServiceInterval = TimedServiceIntervalResponse;
export type TimedServiceDetail = TimedServiceDetailResponse;

// Sent by the program after a service was started, and after every pause,
// resume, end and void.
export const TIMED_SERVICE_SAVED = "timed-service-saved";
export const TIMED_SERVICE_CHANGED = "timed-service-changed";
export const TIMED_SERVICE_EVENTS = [TIMED_SERVICE_SAVED, TIMED_SERVICE_CHANGED] as const;
// Sent by the program to the open start window (as its sender) with the
// member to switch to.
export const TIMED_SERVICE_OPEN_MEMBER_SELECT = "timed-service-open-member-select";
export const TIMED_SERVICE_TABLE_CHANGED = "timed-service-table-changed";
export const TIMED_SERVICE_TEMPLATE_CHANGED = "timed-service-template-changed";

const S = "TimedService";

export const TimedServices = {
  list: (r: TimedServiceListRequest) => call(S, "List", r),
  // The member's unsettled services: running, then paused, then ended.
  forSettlement: (memberId: number) => call(S, "ListForSettlement", memberId),
  get: (id: number) => call(S, "Get", id),
  open: (r: TimedServiceOpenRequest) => call(S, "Open", r),
  pause: (id: number) => call(S, "Pause", id),
  resume: (id: number) => call(S, "Resume", id),
  end: (id: number) => call(S, "End", id),
  void: (id: number, remark: string) => call(S, "Void", { id, remark }),
  openWindow: (memberId = 0) =>
    memberId > 0 ? call(S, "OpenWindowWithMember", memberId) : call(S, "OpenWindow"),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
};
