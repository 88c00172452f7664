// The options of the day-trend charts of the dashboard and the statistics
// pages, built apart from the chart library so that the page logic can be
// tested without a browser. Amounts arrive in fen; the chart shows yuan.
import { formatFen } from "./money";

export interface TrendDay {
  date: string; // YYYY-MM-DD
  value: number; // fen
}

export interface TrendColours {
  in: string;
  out: string;
  text: string;
  line: string;
}

// Up to a month a bar per day, with its value on it; longer ranges read
// better as a line.
export const BARS_UP_TO = 31;

// The y axis in yuan, shortened to 万 once the figures are large.
export function axisYuan(fen: number): string {
  const yuan = fen / 100;
  if (Math.abs(yuan) >= 10000) return `${Number((yuan / 10000).toFixed(1))}万`;
  return String(Number(yuan.toFixed(2)));
}

// "MM-DD": the year is the range's, shown above the chart.
export const dayLabel = (date: string): string => date.slice(5);

export function trendOption(days: readonly TrendDay[], colours: TrendColours) {
  const bars = days.length <= BARS_UP_TO;
  const colourOf = (v: number) => (v < 0 ? colours.out : colours.in);
  return {
    animation: false,
    grid: { left: 8, right: 16, top: 24, bottom: 8, containLabel: true },
    // Drawn in the chart itself: the page's policy allows no inline style,
    // which the HTML tooltip would need.
    tooltip: {
      trigger: "axis",
      renderMode: "richText",
      valueFormatter: (v: unknown) => (typeof v === "number" ? formatFen(v) : ""),
    },
    xAxis: {
      type: "category",
      data: days.map((d) => dayLabel(d.date)),
      axisTick: { alignWithLabel: true },
      axisLabel: { color: colours.text, hideOverlap: true },
      axisLine: { lineStyle: { color: colours.line } },
    },
    yAxis: {
      type: "value",
      axisLabel: { color: colours.text, formatter: axisYuan },
      splitLine: { lineStyle: { color: colours.line } },
    },
    series: [
      {
        type: bars ? "bar" : "line",
        name: "金额",
        barMaxWidth: 48,
        showSymbol: !bars && days.length <= 92,
        itemStyle: { color: colours.in },
        lineStyle: { color: colours.in },
        data: days.map((d) => ({
          value: d.value,
          itemStyle: { color: colourOf(d.value) },
          label: { position: d.value < 0 ? "bottom" : "top" },
        })),
        label: {
          show: bars,
          color: colours.text,
          formatter: (p: { value: unknown }) => (typeof p.value === "number" ? formatFen(p.value) : ""),
        },
        labelLayout: { hideOverlap: true },
      },
    ],
  };
}
