// Contact data of members, as shown to an account that may not see it in
// full. The program sends full values; hiding them is the page's display
// rule only, so a masked value must never be sent back as if typed.

function chars(text: string): string[] {
  // Code points, not UTF-16 units: a Chinese or emoji character counts once.
  return Array.from(text.trim());
}

// The first three and last four characters; a short text is all stars.
export function maskPhone(phone: string): string {
  const c = chars(phone);
  if (c.length === 0) return "";
  if (c.length < 8) return "*".repeat(c.length);
  return `${c.slice(0, 3).join("")}****${c.slice(-4).join("")}`;
}

// The first and last character around three stars.
export function maskWechat(id: string): string {
  const c = chars(id);
  if (c.length === 0) return "";
  if (c.length < 3) return "***";
  return `${c[0]}***${c[c.length - 1]}`;
}

// What an account shows of a member's contact data.
export function shownPhone(phone: string, canView: boolean): string {
  return canView ? phone : maskPhone(phone);
}
export function shownWechat(id: string, canView: boolean): string {
  return canView ? id : maskWechat(id);
}
