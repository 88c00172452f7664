import { call } from "../lib/bridge";

// A first shape of the recharge list, enough for the member screens; the
// recharge screens give it the program's own types.
export interface RechargeListRequest {
  page?: number;
  pageSize?: number;
  memberId?: number;
  status?: string;
  keyword?: string;
  startDate?: string;
  endDate?: string;
}
export interface Recharge {
  id: number;
  createdAt: string;
  status: string;
  memberId: number;
  rechargeAmt: number;
  giftAmt: number;
  payChannel: string;
  preBalance: number;
  postBalance: number;
  remark: string;
}

const S = "Recharge";

export const Recharges = {
  list: (r: RechargeListRequest) => call<{ total: number; list: Recharge[] }>(S, "List", r),
};
