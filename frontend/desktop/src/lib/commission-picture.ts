// The employee commission picture: the detail the employee window shows,
// drawn on a canvas in the page and handed to the program as a PNG data URL.
// The program only checks and saves it; everything drawn is decided here.
import type { CommissionEmployeeDetailResponse } from "../api/commissionStats";
import { tradeTypeLabel } from "../api/trade";
import { commissionModeLabels, performanceModeLabels, type CommissionMode, type PerformanceMode } from "./commission";
import { formatTimeSeconds } from "./format";
import { formatFen } from "./money";

type Detail = CommissionEmployeeDetailResponse;
type Employee = Detail["employee"];
type Trade = Detail["list"][number];

// "已删除" or "离职" for an employee no longer at work, else nothing.
export function employeeStateText(e: Pick<Employee, "deleted" | "status">): string {
  if (e.deleted) return "已删除";
  return e.status === "inactive" ? "离职" : "";
}

export const performanceModeText = (m: string) => performanceModeLabels[m as PerformanceMode] ?? (m || "-");
export const commissionModeText = (m: string) => commissionModeLabels[m as CommissionMode] ?? (m || "-");
// Basis points as a percentage with two decimals, without floating point.
export const shareText = (bp: number) => `${formatFen(bp)}%`;
export const memberText = (t: Pick<Trade, "memberName" | "memberDeleted">) =>
  t.memberDeleted ? `${t.memberName}（已删除）` : t.memberName;

export interface PictureTable {
  title: string;
  period: string;
  figures: [string, string][];
  header: string[];
  rows: string[][];
  note: string;
}

export const pictureHeader = ["时间", "类型", "会员", "业绩方式", "提成方式", "分摊比例", "分摊业绩", "提成"];

// What the picture shows, as text: the title, the employee's figures, one
// row per trade of the detail (newest first) and a note when the detail
// holds fewer trades than the range has.
export function pictureTable(d: Detail): PictureTable {
  const e = d.employee;
  const state = employeeStateText(e);
  return {
    title: `员工提成明细 · #${e.employeeId} ${e.employeeName}${state ? `（${state}）` : ""}`,
    period: `统计区间：${d.startDate} 至 ${d.endDate}${e.levelName.trim() ? `　职级：${e.levelName}` : ""}`,
    figures: [
      ["净提成", `¥${formatFen(e.netCommission)}`],
      ["正向提成", `¥${formatFen(e.positiveCommission)}`],
      ["冲正提成", `¥${formatFen(e.reversalCommission)}`],
      ["分摊业绩", `¥${formatFen(e.allocatedPerformance)}`],
      ["交易笔数", String(e.tradeCount)],
      ["冲正笔数", String(e.reversalCount)],
    ],
    header: pictureHeader,
    rows: d.list.map((t) => [
      formatTimeSeconds(t.createdAt),
      tradeTypeLabel(t.type),
      memberText(t),
      performanceModeText(t.performanceMode),
      commissionModeText(t.commissionMode),
      shareText(t.shareBp),
      formatFen(t.allocatedPerformance),
      formatFen(t.commissionAmount),
    ]),
    note: d.total > d.list.length ? `仅含最新 ${d.list.length} 笔，区间内共 ${d.total} 笔` : `共 ${d.total} 笔`,
  };
}

const FONT = `"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Microsoft YaHei", sans-serif`;
const WIDTHS = [170, 90, 190, 90, 90, 90, 110, 110];
const RIGHT = new Set([5, 6, 7]);
const PAD = 32;
const ROW = 30;

// Shortens `text` with an ellipsis until it fits `width`.
function fit(ctx: CanvasRenderingContext2D, text: string, width: number): string {
  if (ctx.measureText(text).width <= width) return text;
  let t = text;
  while (t.length > 0 && ctx.measureText(`${t}…`).width > width) t = t.slice(0, -1);
  return `${t}…`;
}

// Draws the table on a new canvas at twice the pixel density (sharp when
// printed) and returns it as "data:image/png;base64,…".
export function drawCommissionPicture(d: Detail, doc: Document = document): string {
  const table = pictureTable(d);
  const width = PAD * 2 + WIDTHS.reduce((a, b) => a + b, 0);
  const top = PAD + 40 + 28 + 70 + 16;
  const height = top + ROW * (table.rows.length + 1) + 16 + 24 + PAD;
  const scale = 2;
  const canvas = doc.createElement("canvas");
  canvas.width = width * scale;
  canvas.height = height * scale;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw { kind: "RuntimeError", message: "无法生成图片：画布不可用", cause: null };
  ctx.scale(scale, scale);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, width, height);
  ctx.textBaseline = "middle";

  let y = PAD;
  ctx.fillStyle = "#1f1f1f";
  ctx.font = `bold 22px ${FONT}`;
  ctx.fillText(fit(ctx, table.title, width - PAD * 2), PAD, y + 16);
  y += 40;
  ctx.fillStyle = "#595959";
  ctx.font = `13px ${FONT}`;
  ctx.fillText(table.period, PAD, y + 10);
  y += 28;

  const cell = (width - PAD * 2) / table.figures.length;
  table.figures.forEach(([label, value], i) => {
    const x = PAD + i * cell;
    ctx.fillStyle = "#f4f6fa";
    ctx.fillRect(x + 2, y, cell - 4, 60);
    ctx.fillStyle = "#595959";
    ctx.font = `12px ${FONT}`;
    ctx.fillText(label, x + 12, y + 18);
    ctx.fillStyle = "#1f1f1f";
    ctx.font = `bold 18px ${FONT}`;
    ctx.fillText(fit(ctx, value, cell - 24), x + 12, y + 42);
  });
  y = top;

  const drawRow = (cells: string[], bold: boolean, fill: string | null) => {
    if (fill) {
      ctx.fillStyle = fill;
      // Below the line that closes the row above.
      ctx.fillRect(PAD, y + 1, width - PAD * 2, ROW - 1);
    }
    ctx.font = `${bold ? "bold " : ""}13px ${FONT}`;
    ctx.fillStyle = "#1f1f1f";
    let x = PAD;
    cells.forEach((text, i) => {
      const w = WIDTHS[i];
      const shown = fit(ctx, text, w - 12);
      ctx.textAlign = RIGHT.has(i) ? "right" : "left";
      ctx.fillText(shown, RIGHT.has(i) ? x + w - 6 : x + 6, y + ROW / 2);
      x += w;
    });
    ctx.textAlign = "left";
    ctx.strokeStyle = "#e4e7ed";
    ctx.beginPath();
    ctx.moveTo(PAD, y + ROW + 0.5);
    ctx.lineTo(width - PAD, y + ROW + 0.5);
    ctx.stroke();
    y += ROW;
  };
  drawRow(table.header, true, "#d9e1f2");
  table.rows.forEach((r, i) => drawRow(r, false, i % 2 === 1 ? "#fafafa" : null));

  y += 16;
  ctx.fillStyle = "#8c8c8c";
  ctx.font = `12px ${FONT}`;
  ctx.fillText(table.note, PAD, y + 12);
  return canvas.toDataURL("image/png");
}
