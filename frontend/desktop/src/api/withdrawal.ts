import { call } from "../lib/bridge";

// A first shape of the withdrawal list, enough for the member screens; the
// withdrawal screens give it the program's own types.
export interface WithdrawalListRequest {
  page?: number;
  pageSize?: number;
  memberId?: number;
  keyword?: string;
  startDate?: string;
  endDate?: string;
}
export interface Withdrawal {
  id: number;
  createdAt: string;
  memberId: number;
  deductAmt: number;
  cashAmt: number;
  payChannel: string;
  preBalance: number;
  postBalance: number;
  remark: string;
}

const S = "Withdrawal";

export const Withdrawals = {
  list: (r: WithdrawalListRequest) => call<{ total: number; list: Withdrawal[] }>(S, "List", r),
};
