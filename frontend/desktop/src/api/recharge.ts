import type {
  RechargeCancelRequest,
  RechargeCreateRequest,
  RechargeCreateResponse,
  RechargeListRequest,
  RechargeResponse,
  RechargeStatus,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { RechargeCreateRequest, RechargeListRequest, RechargeStatus } from "@tellam/api-types";
export type Recharge = RechargeResponse;
export type RechargeCreated = RechargeCreateResponse;

export const rechargeStatusLabels: Record<RechargeStatus, string> = { normal: "正常", canceled: "已撤销" };

// A finished recharge or cancel: the recharge screens and the member screens
// reload on it. The recharge window raises it after a recharge; the program
// raises it after a cancel.
export const RECHARGE_SAVED = "recharge-saved";
// Sent by the program to the recharge window (as its sender) with the member
// to switch to.
export const RECHARGE_MEMBER_SWITCH = "recharge-member-switch";
// The row menu's "撤销充值", with the recharge id.
export const RECHARGE_ROW_CANCEL = "recharge-row-cancel";
export const RECHARGE_ROW_MENU = "recharge-row-menu";
export const GIFT_ITEM_ENABLED_CHANGED = "gift-item-enabled-changed";

const S = "Recharge";

export const Recharges = {
  create: (r: RechargeCreateRequest) => call(S, "Create", r),
  list: (r: RechargeListRequest) => call(S, "List", r),
  get: (id: number) => call(S, "Get", id),
  copyMessage: (id: number) => call(S, "CopyMessage", id),
  cancel: (r: RechargeCancelRequest) => call(S, "Cancel", r),
  openRechargeWindow: (memberId = 0) => call(S, "OpenRechargeWindow", memberId),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
};
