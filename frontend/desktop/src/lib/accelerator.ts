// Turning a key press into the program's accelerator text: the modifiers
// "Ctrl", "Alt", "Shift", "Super" in that order, then one main key, joined
// with "+". Without a modifier only a function key counts.

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export type Capture =
  | { kind: "combo"; accelerator: string }
  | { kind: "pending" } // only modifiers so far
  | { kind: "cancel" } // Escape alone
  | { kind: "clear" } // Backspace or Delete alone
  | { kind: "invalid" };

const named: Record<string, string> = {
  Tab: "Tab",
  Enter: "Enter",
  NumpadEnter: "Enter",
  Escape: "Escape",
  Space: "Space",
  Backspace: "Backspace",
  Delete: "Delete",
  Home: "Home",
  End: "End",
  PageUp: "Page Up",
  PageDown: "Page Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  ArrowUp: "Up",
  ArrowDown: "Down",
};

const modifierKeys = new Set(["Control", "Alt", "Shift", "Meta", "OS", "AltGraph", "Super", "Hyper"]);

// The main key by its physical position, so that Shift+1 is "Shift+1" and
// not "Shift+!" whatever the keyboard layout prints.
function mainKey(p: KeyPress): string | null {
  const c = p.code;
  let m = /^Key([A-Z])$/.exec(c);
  if (m) return m[1];
  m = /^(?:Digit|Numpad)([0-9])$/.exec(c);
  if (m) return m[1];
  m = /^F([1-9]|1[0-9]|2[0-4])$/.exec(c);
  if (m) return `F${m[1]}`;
  if (c in named) return named[c];
  // Fall back to the printed key for keyboards that report no code.
  if (/^[a-z0-9]$/i.test(p.key)) return p.key.toUpperCase();
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(p.key)) return p.key;
  if (p.key === " ") return "Space";
  return named[p.key] ?? null;
}

export function captureKey(p: KeyPress): Capture {
  if (modifierKeys.has(p.key)) return { kind: "pending" };
  const mods: string[] = [];
  if (p.ctrlKey) mods.push("Ctrl");
  if (p.altKey) mods.push("Alt");
  if (p.shiftKey) mods.push("Shift");
  if (p.metaKey) mods.push("Super");
  const key = mainKey(p);
  if (mods.length === 0) {
    if (key === "Escape") return { kind: "cancel" };
    if (key === "Backspace" || key === "Delete") return { kind: "clear" };
  }
  if (!key) return { kind: "invalid" };
  if (mods.length === 0 && !/^F\d+$/.test(key)) return { kind: "invalid" };
  return { kind: "combo", accelerator: [...mods, key].join("+") };
}

export const captureHint = "要和 Ctrl / Alt / Shift 一起按，或改用 F 功能键";
