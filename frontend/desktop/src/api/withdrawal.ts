import type {
  WithdrawalCreateRequest,
  WithdrawalListRequest,
  WithdrawalResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { WithdrawalCreateRequest, WithdrawalListRequest } from "@tellam/api-types";
export type Withdrawal = WithdrawalResponse;

// What the withdrawal window tells every other window after a withdrawal
// went through; the bound service itself announces nothing.
export const WITHDRAWAL_SAVED = "withdrawal-saved";
// Sent by the program to the open withdrawal window with another member's id.
export const WITHDRAWAL_MEMBER_SWITCH = "withdrawal-member-switch";

const S = "Withdrawal";

export const Withdrawals = {
  create: (r: WithdrawalCreateRequest) => call(S, "Create", r),
  list: (r: WithdrawalListRequest) => call(S, "List", r),
  get: (id: number) => call(S, "Get", id),
  openWindow: (memberId: number) => call(S, "OpenWithdrawalWindow", memberId),
  openDetail: (id: number) => call(S, "OpenDetailWindow", id),
};
