import { afterEach, describe, expect, it } from "vitest";
import { notificationTypeLabel, runAction } from "./notification";

describe("notificationTypeLabel", () => {
  it("names the known types and calls every other one by a Chinese fallback, never by its code", () => {
    const cases: [string, string][] = [
      ["times_card_expiring", "计次卡到期"],
      ["update_available", "版本更新"],
      ["backup_failed", "其他消息"],
      ["", "其他消息"],
      ["toString", "其他消息"],
      ["__proto__", "其他消息"],
    ];
    for (const [type, label] of cases) expect(notificationTypeLabel(type), type).toBe(label);
  });
});

describe("runAction", () => {
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });

  // The buttons of an expiring count card's message open the card's and the
  // member's detail windows by the ids the message carries.
  it("opens the card and the member a reminder names", async () => {
    const calls: unknown[][] = [];
    (globalThis as { window?: unknown }).window = {
      tellam: { call: async (...args: unknown[]) => void calls.push(args) },
    };
    await runAction({ key: "open_times_card", label: "查看计次卡", targetId: 9 });
    await runAction({ key: "open_member", label: "查看会员", targetId: 4 });
    expect(calls).toEqual([
      ["TimesCard", "OpenDetailWindow", 9],
      ["Member", "OpenDetailWindow", 4],
    ]);
  });
});
