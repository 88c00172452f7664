import type { PayChannel, TradeAction } from "../types";

export const PAY_CHANNELS: { value: PayChannel; label: string }[] = [
  { value: "cash", label: "现金" },
  { value: "wechat", label: "微信" },
  { value: "alipay", label: "支付宝" },
  { value: "bank", label: "银行卡" },
];

const genders: Record<string, string> = { male: "男", female: "女", secret: "保密" };
export const genderText = (g: string): string => genders[g] ?? "保密";

const actions: Record<TradeAction, string> = {
  recharge: "充值",
  recharge_cancel: "撤销充值",
  consume: "消费",
  consume_cancel: "账单撤单",
  refund: "退款",
  withdrawal: "提现",
  times_card_open: "计次卡开卡",
  times_card_consume: "计次卡消费",
};
export const actionText = (a: TradeAction): string => actions[a] ?? a;

// A level's discount in basis points as a shop says it: 9000 → "9折",
// 9500 → "9.5折", 10000 → "无折扣".
export function discountText(bp: number): string {
  if (bp >= 10000 || bp <= 0) return "无折扣";
  const whole = Math.floor(bp / 1000);
  const rest = String(bp % 1000).padStart(3, "0").replace(/0+$/, "");
  return rest ? `${whole}.${rest}折` : `${whole}折`;
}
