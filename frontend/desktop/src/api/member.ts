import type {
  Gender,
  MemberCreateRequest,
  MemberExportRequest,
  MemberImportResponse,
  MemberInfoResponse,
  MemberListRequest,
  MemberRecordCountsResponse,
  MemberUpdateLevelRequest,
  MemberUpdateProfileRequest,
  MemberUpdateRemarkRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type {
  Gender,
  MemberCreateRequest,
  MemberListRequest,
  MemberUpdateProfileRequest,
} from "@tellam/api-types";
export type MemberInfo = MemberInfoResponse;
export type MemberImportResult = MemberImportResponse;
export type MemberRecordCounts = MemberRecordCountsResponse;
export const genderLabels: Record<Gender, string> = { male: "男", female: "女", secret: "保密" };

// Whether a text from outside (a route, a stored row) is one of the genders.
export const isGender = (text: string): text is Gender => Object.hasOwn(genderLabels, text);

// The events the member pages raise: a new member, and a member changed or
// deleted. Member lists reload on both.
export const MEMBER_SAVED = "member-saved";
export const MEMBER_CHANGED = "member-changed";
// Sent by the program to the open new-member window when it is asked for again.
export const MEMBER_CREATE_REOPEN = "member-create-reopen";
// The program's menu of a member row or card: the windows opened for that
// member (recharge, withdrawal, edit, detail, checkout, card, timed service).
export const MEMBER_ROW_MENU = "member-row-menu";

// The events after which a member's figures (balance, points, counts, the
// record lists) may have moved.
export const MEMBER_DATA_EVENTS = [
  "recharge-saved",
  "withdrawal-saved",
  "checkout-saved",
  "bill-changed",
  "times-card-saved",
  "times-card-changed",
  "points-changed",
] as const;

const S = "Member";

export const Members = {
  list: (r: MemberListRequest) => call(S, "List", r),
  get: (id: number) => call(S, "Get", id),
  recordCounts: (id: number) => call(S, "RecordCounts", id),
  create: (r: MemberCreateRequest) => call(S, "Create", r),
  updateProfile: (r: MemberUpdateProfileRequest) => call(S, "UpdateProfile", r),
  updateRemark: (r: MemberUpdateRemarkRequest) => call(S, "UpdateRemark", r),
  updateLevel: (r: MemberUpdateLevelRequest) => call(S, "UpdateLevel", r),
  remove: (id: number) => call(S, "Delete", id),
  openCreateWindow: (prefill = "") => call(S, "OpenCreateWindow", prefill),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
  openEditWindow: (id: number) => call(S, "OpenEditWindow", id),
  openCardsWindow: (id: number) => call(S, "OpenCardsWindow", id),
  // The member workbooks: each shows the program's own file dialog.
  exportExcel: (r: MemberExportRequest) => call(S, "ExportExcel", r),
  downloadImportTemplate: () => call(S, "DownloadImportTemplate"),
  importMembers: () => call(S, "ImportMembers"),
};
