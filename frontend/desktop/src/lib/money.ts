// Money on screen is yuan text; in the program it is whole fen. Typed text is
// read digit by digit so that no amount ever passes through floating point
// ("0.1" + "0.2" stays 30 fen, "19.99" stays 1999 fen).

export interface ParseYuanOptions {
  // A leading "-" is accepted (refunds, adjustments); prices have none.
  allowNegative?: boolean;
}

const YUAN = /^(-?)(\d*)(?:\.(\d*))?$/;

// The fen of a yuan text such as "12", "12.5", "12.50" or ".5"; null for
// anything else: an empty text, more than two decimals, letters, a second
// point, or an amount too large to count exactly.
export function parseYuan(text: string, options: ParseYuanOptions = {}): number | null {
  const m = YUAN.exec(text.trim().replace(/^[¥￥]/, ""));
  if (!m) return null;
  const [, sign, whole, decimals = ""] = m;
  if (whole === "" && decimals === "") return null;
  if (decimals.length > 2) return null;
  if (sign === "-" && !options.allowNegative) return null;
  const digits = (whole === "" ? "0" : whole) + decimals.padEnd(2, "0");
  const fen = BigInt(digits);
  if (fen > BigInt(Number.MAX_SAFE_INTEGER)) return null;
  const n = Number(fen);
  return sign === "-" && n !== 0 ? -n : n;
}

// Whole fen as yuan with two decimals: 1999 → "19.99", -5 → "-0.05".
export function formatFen(fen: number): string {
  if (!Number.isSafeInteger(fen)) return "";
  const negative = fen < 0;
  const digits = String(Math.abs(fen)).padStart(3, "0");
  const text = `${digits.slice(0, -2)}.${digits.slice(-2)}`;
  return negative ? `-${text}` : text;
}

// "¥19.99", for amounts shown rather than edited.
export function yuanLabel(fen: number): string {
  return `¥${formatFen(fen)}`;
}

// An amount paid out, as the lists of money in and out show it: with its
// minus, but nothing paid out is "0.00", never signed.
export function outgoingFen(fen: number): string {
  return formatFen(fen === 0 ? 0 : -Math.abs(fen));
}

// A part of an amount whose direction its row already states.
export function unsignedFen(fen: number): string {
  return formatFen(Math.abs(fen));
}
