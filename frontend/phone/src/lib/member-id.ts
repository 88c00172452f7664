// The member id of a route such as "/members/:id": a whole number above 0.
export function routeMemberId(param: unknown): number {
  const text = Array.isArray(param) ? param[0] : param;
  if (typeof text !== "string" || !/^\d+$/.test(text)) return 0;
  const n = Number(text);
  return Number.isSafeInteger(n) ? n : 0;
}
