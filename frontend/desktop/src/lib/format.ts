const pad = (n: number) => String(n).padStart(2, "0");

// A point in time from the program (RFC 3339) as the counter reads it.
export function formatTime(value: string | null | undefined): string {
  if (!value) return "";
  const d = new Date(value);
  if (Number.isNaN(d.getTime())) return "";
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

// The same to the second, as the commission lists show their trades.
export function formatTimeSeconds(value: string | null | undefined): string {
  const minute = formatTime(value);
  return minute && `${minute}:${pad(new Date(value as string).getSeconds())}`;
}
