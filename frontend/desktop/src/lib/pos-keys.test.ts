import { describe, expect, it } from "vitest";
import { isCheckoutKey, normalizeShortcut, shortcutLabel, type KeyPlace, type PressedKey } from "./pos-keys";

const key = (over: Partial<PressedKey> = {}): PressedKey => ({
  key: "Enter",
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...over,
});
const page: KeyPlace = {};
const emptySearch: KeyPlace = { search: { text: "", listOpen: false } };
const typedSearch: KeyPlace = { search: { text: "xjc", listOpen: false } };
const openList: KeyPlace = { search: { text: " ", listOpen: true } };
const button: KeyPlace = { ownsEnter: true };
const dialog: KeyPlace = { covered: true };

describe("till checkout key", () => {
  it.each([
    // shortcut, key, place, books
    ["ctrl+enter", key({ ctrlKey: true }), page, true],
    ["ctrl+enter", key({ ctrlKey: true }), typedSearch, true],
    ["ctrl+enter", key(), page, false],
    ["ctrl+enter", key({ ctrlKey: true, shiftKey: true }), page, false],
    ["enter", key(), page, true],
    ["enter", key(), emptySearch, true],
    ["enter", key(), typedSearch, false],
    ["enter", key(), openList, false],
    ["enter", key(), button, false],
    ["enter", key(), dialog, false],
    ["ctrl+enter", key({ ctrlKey: true }), button, true],
    ["ctrl+enter", key({ ctrlKey: true }), dialog, false],
    ["enter", key({ ctrlKey: true }), page, false],
    ["enter", key({ isComposing: true }), page, false],
    ["enter", key({ key: "a" }), page, false],
  ] as const)("%s: %j in %j books: %s", (shortcut, k, place, books) => {
    expect(isCheckoutKey(k, shortcut, place)).toBe(books);
  });

  it.each([
    ["enter", "enter", "Enter"],
    ["ctrl+enter", "ctrl+enter", "Ctrl+Enter"],
    ["Enter", "ctrl+enter", "Ctrl+Enter"],
    [undefined, "ctrl+enter", "Ctrl+Enter"],
  ])("reads the setting %j as %s", (value, shortcut, label) => {
    expect(normalizeShortcut(value)).toBe(shortcut);
    expect(shortcutLabel(normalizeShortcut(value))).toBe(label);
  });
});
