// The till's checkout key. The shop chooses "ctrl+enter" or "enter"; with
// plain Enter the key is shared with the search boxes, which keep it while
// they have something to act on.
import type { CheckoutShortcut } from "@tellam/api-types";

export type { CheckoutShortcut } from "@tellam/api-types";

export function normalizeShortcut(value: unknown): CheckoutShortcut {
  return value === "enter" ? "enter" : "ctrl+enter";
}

export function shortcutLabel(s: CheckoutShortcut): string {
  return s === "enter" ? "Enter" : "Ctrl+Enter";
}

export interface PressedKey {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  isComposing?: boolean;
}

// Where the key was pressed.
export interface KeyPlace {
  // A dialog over the till has the keyboard: no key books the bill there.
  covered?: boolean;
  // A search box (member or item), with what it holds and whether its result
  // list is open.
  search?: { text: string; listOpen: boolean };
  // A control that acts on Enter itself (a button, a choice list) keeps
  // plain Enter.
  ownsEnter?: boolean;
}

const isEnter = (k: PressedKey) => k.key === "Enter";

// Whether this key press books the bill.
export function isCheckoutKey(k: PressedKey, shortcut: CheckoutShortcut, place: KeyPlace): boolean {
  // An input method still composing uses Enter to commit its text.
  if (k.isComposing || !isEnter(k) || k.altKey || k.shiftKey || k.metaKey) return false;
  if (place.covered) return false;
  if (shortcut === "ctrl+enter") return k.ctrlKey;
  if (k.ctrlKey) return false;
  if (place.ownsEnter) return false;
  if (place.search && (place.search.text.trim() !== "" || place.search.listOpen)) return false;
  return true;
}
