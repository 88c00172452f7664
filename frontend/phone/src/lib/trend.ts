// The seven-day cash trend as bars of a small drawing: money in above the
// zero line, money out below it, all to one scale. Only the drawing's
// geometry is computed from the amounts; the labels are the exact yuan.
import { formatFen } from "../../../desktop/src/lib/money";
import type { MobileTrendPoint } from "../types";

export interface TrendBar {
  label: string; // "MM-DD"
  value: string; // yuan
  negative: boolean;
  y: number;
  height: number;
}

// Bars in a box `height` high; `zero` is where the zero line falls.
export function trendBars(points: readonly MobileTrendPoint[], height: number): { zero: number; bars: TrendBar[] } {
  const up = Math.max(0, ...points.map((p) => p.cashDelta));
  const down = Math.max(0, ...points.map((p) => -p.cashDelta));
  const span = up + down;
  // A week without any money moved still draws its zero line at the bottom.
  const zero = span === 0 ? height : (height * up) / span;
  const bars = points.map((p) => {
    const h = span === 0 ? 0 : (height * Math.abs(p.cashDelta)) / span;
    const negative = p.cashDelta < 0;
    return { label: p.date.slice(5), value: formatFen(p.cashDelta), negative, y: negative ? zero : zero - h, height: h };
  });
  return { zero, bars };
}
