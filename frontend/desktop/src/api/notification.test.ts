import { describe, expect, it } from "vitest";
import { notificationTypeLabel } from "./notification";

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
