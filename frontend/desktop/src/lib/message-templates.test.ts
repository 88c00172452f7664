import { describe, expect, it } from "vitest";
import { messageTemplates } from "./message-templates";

describe("message templates", () => {
  it.each(messageTemplates.map((t) => [t.label, t] as const))("the default %s uses only the placeholders it lists", (_, t) => {
    const used = t.defaultText.match(/\{[^{}]*\}/g) ?? [];
    expect(used.length).toBeGreaterThan(0);
    expect(used.filter((p) => !t.placeholders.includes(p))).toEqual([]);
  });
});
