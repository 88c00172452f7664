import { describe, expect, it } from "vitest";
import {
  blankDraft,
  cardMemberText,
  durationOptions,
  durationText,
  fillFromTemplate,
  openRequest,
  previewQuestion,
  reasonText,
  validityText,
  type CardTemplate,
} from "./times-card";

const template = (over: Partial<CardTemplate> = {}): CardTemplate => ({
  id: 4,
  duration: "quarter",
  customDays: 0,
  allItems: false,
  items: [{ consumeItemId: 7 }, { consumeItemId: 3 }],
  totalTimes: 12,
  dailyLimit: 2,
  openAmount: 29950,
  defaultRemark: "季卡",
  ...over,
});

describe("card texts", () => {
  it.each([
    ["custom", 45, "自定义45天"],
    ["halfMonth", 0, "半月"],
    ["permanent", 0, "永久"],
    ["fortnight", 0, "fortnight"],
  ])("names tier %s (%i days) %s", (duration, days, text) => {
    expect(durationText(duration, days)).toBe(text);
  });

  it("keeps an older tier among the options only while it is the current one", () => {
    expect(durationOptions("day15").map(([v]) => v)).toContain("day15");
    expect(durationOptions("month").map(([v]) => v)).not.toContain("day15");
  });

  it("reads the empty reason as usable and shows an unknown one as it is", () => {
    expect(reasonText("")).toBe("可用");
    expect(reasonText("dailyLimit")).toBe("今日次数已用完");
    expect(reasonText("somethingNew")).toBe("somethingNew");
  });

  it("shows a permanent card's validity from its start day on", () => {
    expect(validityText({ startDate: "2025-03-15T00:00:00", expireDate: null })).toBe("2025-03-15 起永久有效");
  });

  it("masks the member's phone unless the account may see it, and names a deleted member by number", () => {
    const card = { memberId: 9, member: { id: 9, nickname: "王五", phone: "13912345678" } };
    expect(cardMemberText(card, false)).toBe("王五（139****5678）");
    expect(cardMemberText(card, true)).toBe("王五（13912345678）");
    expect(cardMemberText({ memberId: 9, member: { id: 0, nickname: "", phone: "" } }, true)).toBe("会员#9");
  });
});

describe("the opening form", () => {
  it("takes a card type's values, with the amount in yuan", () => {
    const d = fillFromTemplate(blankDraft(), template(), null);
    expect(d).toMatchObject({
      templateId: 4,
      duration: "quarter",
      scope: "chosen",
      itemIds: [7, 3],
      totalTimes: 12,
      dailyLimit: 2,
      amount: "299.50",
      remark: "季卡",
    });
  });

  it("empties the items of an all-items type", () => {
    const d = fillFromTemplate({ ...blankDraft(), scope: "chosen", itemIds: [5] }, template({ allItems: true, items: [] }), null);
    expect(d.scope).toBe("all");
    expect(d.itemIds).toEqual([]);
  });

  it.each([
    ["an empty remark", "", "季卡"],
    ["the previous type's default", "旧默认", "季卡"],
    ["a remark the operator typed", "老客户续卡", "老客户续卡"],
  ])("replaces %s with the type's default remark only when not typed", (_what, remark, want) => {
    const before = template({ id: 2, defaultRemark: "旧默认" });
    expect(fillFromTemplate({ ...blankDraft(), remark }, template(), before).remark).toBe(want);
  });

  it.each([
    [{ duration: "custom", customDays: 0 }, null],
    [{ duration: "custom", customDays: 3651 }, null],
    [{ duration: "custom", customDays: 45 }, { duration: "custom", startDate: "", customDays: 45 }],
    // A cleared date picker means today.
    [{ duration: "day7", startDate: null }, { duration: "day7", startDate: "", customDays: 0 }],
    // Days left over from a custom tier are not sent with another tier.
    [{ duration: "month", customDays: 45 }, { duration: "month", startDate: "", customDays: 0 }],
  ])("asks the expiry preview for %j", (over, want) => {
    expect(previewQuestion({ ...blankDraft(), ...over })).toEqual(want);
  });

  it("sends the amount in fen, no items for all items and no days for a fixed tier", () => {
    const r = openRequest({ ...blankDraft(), amount: "19.99", customDays: 45, itemIds: [3] }, 8, [2]);
    expect(r).toEqual({
      request: expect.objectContaining({ memberId: 8, amount: 1999, itemIds: [], customDays: 0, employeeIds: [2] }),
    });
  });

  it("refuses a missing member, a bad amount and a chosen scope without items at their fields", () => {
    const r = openRequest({ ...blankDraft(), amount: "1.234", scope: "chosen" }, 0, []);
    expect(r).toEqual({
      errors: {
        memberId: "请先选择会员",
        amount: "请输入开卡金额，最多两位小数",
        itemIds: "请至少选择一个可用项目，或改为全部项目",
      },
    });
    expect(openRequest({ ...blankDraft(), amount: "0" }, 1, [])).toHaveProperty("errors.amount");
  });
});
