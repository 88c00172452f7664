import { describe, expect, it } from "vitest";
import { openFailure, quickActionShown } from "./wechat";

describe("the WeChat quick action", () => {
  it("is shown only when the link is on and supported", () => {
    expect(quickActionShown({ enabled: true, supported: true })).toBe(true);
    expect(quickActionShown({ enabled: false, supported: true })).toBe(false);
    expect(quickActionShown({ enabled: true, supported: false })).toBe(false);
    expect(quickActionShown(null)).toBe(false);
  });

  it("tells the missing client by the error's kind", () => {
    const text = "未检测到电脑端微信，请确认已安装 Windows 版微信";
    expect(openFailure({ kind: "RuntimeError", message: text, cause: { kind: "notInstalled", message: text } })).toEqual({
      notInstalled: true,
      text,
    });
    // The same words without the kind are an ordinary error.
    expect(openFailure({ kind: "RuntimeError", message: text, cause: {} })).toEqual({ notInstalled: false, text });
    expect(openFailure({ kind: "RuntimeError", message: "微信联动已关闭，无法从快捷操作打开微信", cause: {} })).toEqual({
      notInstalled: false,
      text: "微信联动已关闭，无法从快捷操作打开微信",
    });
  });
});
