// The last account that logged in on this machine, offered at the next login.
const key = "tellam.lastUsername";

export function lastUsername(): string {
  try {
    return localStorage.getItem(key) ?? "";
  } catch {
    return "";
  }
}

export function rememberUsername(name: string): void {
  try {
    if (name) localStorage.setItem(key, name);
  } catch {
    // Storage may be unavailable; the field then simply starts empty.
  }
}
