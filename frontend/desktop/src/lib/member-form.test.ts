import { describe, expect, it } from "vitest";
import { changedGroups, draftFromQuery, emptyDraft, isDate, profileToSend } from "./member-form";

describe("the new-member window's route", () => {
  it.each([
    [{ prefill: "13800" }, { phone: "13800" }],
    [{ prefill: " 张三 " }, { nickname: "张三" }],
    [{ prefill: "zs138" }, { nickname: "zs138" }],
    // A phone or a nickname of their own wins over the search text.
    [{ prefill: "13800", nickname: "李四" }, { nickname: "李四" }],
    [{ prefill: "李", phone: "13800000001" }, { phone: "13800000001" }],
    [{ birthday: "2024-02-30" }, {}],
    [{ birthday: "2024-02-29" }, { birthday: "2024-02-29" }],
    [{ levelId: "0" }, {}],
    [{ levelId: "-3" }, {}],
    [{ levelId: "2.5" }, {}],
    [{ levelId: "7" }, { levelId: 7 }],
    [{ gender: "other" }, {}],
    [{ gender: "female", remark: " 老客 " }, { gender: "female", remark: "老客" }],
  ])("takes %j as %j", (query, want) => {
    expect(draftFromQuery(query)).toEqual(want);
  });

  it("knows a real day", () => {
    expect(isDate("2023-12-31")).toBe(true);
    expect(isDate("2023-13-01")).toBe(false);
    expect(isDate("2023-1-01")).toBe(false);
  });
});

describe("the edit window", () => {
  const before = { ...emptyDraft(), phone: "13800000001", nickname: "张三", wechatId: "wx_zs", levelId: 1 };

  it("saves only the groups that changed", () => {
    expect(changedGroups(before, { ...before })).toEqual({ profile: false, level: false, remark: false });
    expect(changedGroups(before, { ...before, nickname: "张三丰" })).toEqual({ profile: true, level: false, remark: false });
    expect(changedGroups(before, { ...before, levelId: 2, remark: "常来" })).toEqual({
      profile: false,
      level: true,
      remark: true,
    });
  });

  it("never sends a masked contact back", () => {
    const typed = { ...before, nickname: "新名", phone: "138****0001", wechatId: "w***s" };
    expect(profileToSend(before, typed, false)).toMatchObject({ nickname: "新名", phone: "13800000001", wechatId: "wx_zs" });
    expect(profileToSend(before, { ...before, phone: "13900000002" }, true).phone).toBe("13900000002");
  });
});
