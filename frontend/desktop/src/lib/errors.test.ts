import { describe, expect, it } from "vitest";
import { errorText, fieldErrors, strayFieldErrors } from "./errors";

const validation = {
  kind: "RuntimeError",
  message: "用户名长度必须至少为3个字符；密码为必填字段",
  cause: {
    errors: [
      { field: "username", message: "用户名长度必须至少为3个字符" },
      { field: "username", message: "用户名只能包含字母和数字" },
      { field: "items.toggle-main", message: "这个组合用不了" },
      { field: 7, message: "ignored" },
    ],
  },
};

describe("errors of bound calls", () => {
  it("gives each field its first message and skips malformed entries", () => {
    expect(fieldErrors(validation)).toEqual({
      username: "用户名长度必须至少为3个字符",
      "items.toggle-main": "这个组合用不了",
    });
  });

  it("finds nothing in errors without a validation cause", () => {
    for (const e of [null, undefined, "x", { message: "未登录", cause: null }, { cause: { errors: "no" } }]) {
      expect(fieldErrors(e)).toEqual({});
    }
  });

  it("reports the field errors a form has no place for", () => {
    expect(strayFieldErrors(validation, ["username"])).toEqual(["这个组合用不了"]);
  });

  it("words a missing service as not yet open and keeps other messages", () => {
    expect(errorText({ kind: "ReferenceError", message: "Member.OpenDetailWindow 未登记" })).toBe("该功能尚未开放");
    expect(errorText({ kind: "RuntimeError", message: "仅店长可使用该功能" })).toBe("仅店长可使用该功能");
    expect(errorText({ kind: "RuntimeError", message: "" })).toBe("操作失败，请稍后重试");
    expect(errorText(undefined)).toBe("操作失败，请稍后重试");
  });
});
