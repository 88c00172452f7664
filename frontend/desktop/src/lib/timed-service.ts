import type { TimedBillingRule, TimedServiceStatus, TimedSettleStatus } from "@tellam/api-types";
import type { TimedService } from "../api/timedService";
import { formatFen, parseYuan } from "./money";

export const statusLabels: Record<TimedServiceStatus, string> = { running: "计时中", paused: "已暂停", ended: "已结束" };
export const settleLabels: Record<TimedSettleStatus, string> = { unsettled: "未结算", settled: "已结算" };
export const ruleLabels: Record<TimedBillingRule, string> = { floor: "满一单位才计", ceil: "不足一单位按一单位计" };

// A text outside the set (a row written by hand) is shown as it is.
export const statusText = (s: string) => statusLabels[s as TimedServiceStatus] ?? s;
export const statusTagType = (s: TimedServiceStatus) => (s === "running" ? "success" : s === "paused" ? "warning" : "info");

// "1小时02分05秒", "3分00秒", "45秒".
export function durationText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const sec = s % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  if (h > 0) return `${h}小时${two(m)}分${two(sec)}秒`;
  if (m > 0) return `${m}分${two(sec)}秒`;
  return `${sec}秒`;
}

// The running time shown between two answers of the program: a running
// service's seconds at the answer's serverTime, plus what the page's clock
// says has passed since the answer came. Only the time ticks on in the page;
// the amount is always the program's.
export function shownSeconds(s: TimedService, answeredAt: number, nowMs: number): number {
  if (s.status !== "running") return s.effectiveSeconds;
  return s.effectiveSeconds + Math.max(0, Math.floor((nowMs - answeredAt) / 1000));
}

// "60分钟 30元，之后每30分钟按 20元/小时".
export function billingText(s: {
  initialMinutes: number;
  initialFee: number;
  unitMinutes: number;
  overtimePrice: number;
}): string {
  return `${s.initialMinutes}分钟 ${formatFen(s.initialFee)}元，之后每${s.unitMinutes}分钟按 ${formatFen(s.overtimePrice)}元/小时`;
}

// The start form as typed: money in yuan text, minutes as numbers.
export interface OpenDraft {
  templateId: number;
  serviceName: string;
  initialMinutes: number;
  initialFee: string;
  unitMinutes: number;
  overtimePrice: string;
  billingRule: string;
  tableId: number;
}

export const blankOpenDraft = (): OpenDraft => ({
  templateId: 0,
  serviceName: "",
  initialMinutes: 60,
  initialFee: "0",
  unitMinutes: 30,
  overtimePrice: "0",
  billingRule: "floor",
  tableId: 0,
});

// The parameters and default table a template proposes; the name stays what
// was typed (an empty name takes the template's at the start).
export function fillFromTemplate(
  d: OpenDraft,
  t: {
    id: number;
    initialMinutes: number;
    initialFee: number;
    unitMinutes: number;
    overtimePrice: number;
    billingRule: string;
    defaultTableId: number;
  },
): OpenDraft {
  return {
    ...d,
    templateId: t.id,
    initialMinutes: t.initialMinutes,
    initialFee: formatFen(t.initialFee),
    unitMinutes: t.unitMinutes,
    overtimePrice: formatFen(t.overtimePrice),
    billingRule: t.billingRule,
    tableId: t.defaultTableId !== 0 ? t.defaultTableId : d.tableId,
  };
}

// The request of the start form, or the messages of the fields that do not read.
export function openRequest(
  d: OpenDraft,
  memberId: number,
):
  | {
      request: {
        memberId: number;
        templateId: number;
        serviceName: string;
        initialMinutes: number;
        initialFee: number;
        unitMinutes: number;
        overtimePrice: number;
        billingRule: TimedBillingRule;
        tableId: number;
      };
    }
  | { errors: Record<string, string> } {
  const errors: Record<string, string> = {};
  if (memberId === 0) errors.memberId = "请先选择会员";
  const fee = parseYuan(d.initialFee);
  if (fee === null) errors.initialFee = "请输入正确的金额（最多两位小数）";
  const price = parseYuan(d.overtimePrice);
  if (price === null) errors.overtimePrice = "请输入正确的金额（最多两位小数）";
  if (Object.keys(errors).length > 0) return { errors };
  return {
    request: {
      memberId,
      templateId: d.templateId,
      serviceName: d.serviceName,
      initialMinutes: d.initialMinutes,
      initialFee: fee!,
      unitMinutes: d.unitMinutes,
      overtimePrice: price!,
      // The form offers the program's two rules; the program checks it again.
      billingRule: d.billingRule as TimedBillingRule,
      tableId: d.tableId,
    },
  };
}
