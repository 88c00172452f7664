import { describe, expect, it } from "vitest";
import { captureKey, type KeyPress } from "./accelerator";

const press = (code: string, key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  code,
  key,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("capturing a key combination", () => {
  it.each([
    [press("KeyA", "a", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+A"],
    [press("Digit1", "!", { shiftKey: true, altKey: true }), "Alt+Shift+1"],
    [press("KeyK", "k", { metaKey: true, altKey: true }), "Alt+Super+K"],
    [press("PageDown", "PageDown", { ctrlKey: true }), "Ctrl+Page Down"],
    [press("Enter", "Enter", { altKey: true }), "Alt+Enter"],
    [press("NumpadEnter", "Enter", { ctrlKey: true }), "Ctrl+Enter"],
    [press("F5", "F5"), "F5"],
    [press("F24", "F24", { shiftKey: true }), "Shift+F24"],
    [press("", "q", { ctrlKey: true }), "Ctrl+Q"],
  ])("%o gives %s", (p, want) => {
    expect(captureKey(p)).toEqual({ kind: "combo", accelerator: want });
  });

  it("waits while only modifiers are held", () => {
    expect(captureKey(press("ControlLeft", "Control", { ctrlKey: true }))).toEqual({ kind: "pending" });
    expect(captureKey(press("ShiftLeft", "Shift", { shiftKey: true, ctrlKey: true }))).toEqual({ kind: "pending" });
  });

  it("refuses a plain key and keys the program cannot bind", () => {
    expect(captureKey(press("KeyA", "a")).kind).toBe("invalid");
    expect(captureKey(press("Enter", "Enter")).kind).toBe("invalid");
    expect(captureKey(press("Semicolon", ";", { ctrlKey: true })).kind).toBe("invalid");
    expect(captureKey(press("F25", "F25")).kind).toBe("invalid");
  });

  it("lets Escape cancel and Backspace or Delete clear, but only alone", () => {
    expect(captureKey(press("Escape", "Escape"))).toEqual({ kind: "cancel" });
    expect(captureKey(press("Backspace", "Backspace"))).toEqual({ kind: "clear" });
    expect(captureKey(press("Delete", "Delete"))).toEqual({ kind: "clear" });
    expect(captureKey(press("Delete", "Delete", { ctrlKey: true, altKey: true }))).toEqual({
      kind: "combo",
      accelerator: "Ctrl+Alt+Delete",
    });
  });
});
