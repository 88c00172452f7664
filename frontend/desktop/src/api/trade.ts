import { call } from "../lib/bridge";

// A first shape of the trade list, enough for the member screens; the trade
// screens give it the program's own types.
export interface TradeListRequest {
  page?: number;
  pageSize?: number;
  memberId?: number;
  type?: string;
  keyword?: string;
  startDate?: string;
  endDate?: string;
}
export interface Trade {
  id: number;
  createdAt: string;
  type: string;
  memberId: number;
  balanceDelta: number;
  cashDelta: number;
  payChannel: string;
  preBalance: number;
  postBalance: number;
}

const S = "Trade";

export const Trades = {
  list: (r: TradeListRequest) => call<{ total: number; list: Trade[] }>(S, "List", r),
};
