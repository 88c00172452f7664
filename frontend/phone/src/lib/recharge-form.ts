// The recharge page's form as the request the program books: a pack (whose
// amounts the program takes itself) or an amount typed in yuan, read to
// the fen without floating point.
import { parseYuan } from "../../../desktop/src/lib/money";
import type { FieldError } from "../api";
import type { RechargeBody, PayChannel } from "../types";

export interface RechargeForm {
  packId: number; // 0: an amount of the operator's own
  amount: string;
  gift: string;
  payChannel: PayChannel;
  remark: string;
}

// The program's own limit of one recharge.
export const MAX_RECHARGE_FEN = 10_000_000;

export function rechargeRequest(form: RechargeForm): { body: RechargeBody } | { errors: FieldError[] } {
  const base = { payChannel: form.payChannel, remark: form.remark.trim() };
  if (form.packId > 0) return { body: { packId: form.packId, rechargeAmt: 0, giftAmt: 0, ...base } };
  const errors: FieldError[] = [];
  const amount = parseYuan(form.amount);
  if (amount === null || amount <= 0) errors.push({ field: "rechargeAmt", message: "请填写充值金额（元，最多两位小数）" });
  else if (amount > MAX_RECHARGE_FEN) errors.push({ field: "rechargeAmt", message: "充值金额不能超过 100000 元" });
  const gift = form.gift.trim() === "" ? 0 : parseYuan(form.gift);
  if (gift === null) errors.push({ field: "giftAmt", message: "赠送金额格式不正确（元，最多两位小数）" });
  else if (gift > MAX_RECHARGE_FEN) errors.push({ field: "giftAmt", message: "赠送金额不能超过 100000 元" });
  if (errors.length > 0) return { errors };
  return { body: { packId: 0, rechargeAmt: amount as number, giftAmt: gift as number, ...base } };
}
