// The default range of the statistics screens: the 30 days that end today,
// as local YYYY-MM-DD dates (what the program assumes for empty dates).
export function last30Days(now = new Date()): [string, string] {
  const day = (d: Date) =>
    `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 29);
  return [day(start), day(now)];
}
