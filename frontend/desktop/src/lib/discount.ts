// Discounts travel as basis points (10000 = no discount) and are shown as
// "折" with up to three decimals (9500 -> "9.5"). Typed text is read digit by
// digit, never through floating point, so "8.85" is exactly 8850.

export function discountText(bp: number): string {
  const whole = Math.trunc(bp / 1000);
  const frac = String(bp % 1000).padStart(3, "0").replace(/0+$/, "");
  return frac === "" ? String(whole) : `${whole}.${frac}`;
}

// A discount as the till and the bills show it: "9.5 折", or "无" for none.
export function discountLabel(bp: number): string {
  return bp >= 10000 ? "无" : `${discountText(bp)} 折`;
}

// The basis points of a typed discount, or null when it is not a number of
// 折 with at most three decimals.
export function parseDiscount(text: string): number | null {
  const m = /^\s*(\d{1,2})(?:\.(\d{1,3}))?\s*$/.exec(text);
  if (!m) return null;
  return Number(m[1]) * 1000 + Number((m[2] ?? "").padEnd(3, "0"));
}
