import { describe, expect, it } from "vitest";
import { maskPhone, maskWechat, shownPhone, shownWechat } from "./mask";

describe("contact masking", () => {
  it.each([
    ["13800138000", "138****8000"],
    [" 13800138000 ", "138****8000"],
    ["1234567", "*******"],
    ["12345678", "123****5678"],
    ["   ", ""],
    ["", ""],
  ])("shows the phone %j as %j", (phone, shown) => {
    expect(maskPhone(phone)).toBe(shown);
  });

  it.each([
    ["ab", "***"],
    ["abc", "a***c"],
    ["张三丰", "张***丰"],
    ["😀ab😀", "😀***😀"],
    [" wx_zs ", "w***s"],
    ["", ""],
  ])("shows the WeChat id %j as %j", (id, shown) => {
    expect(maskWechat(id)).toBe(shown);
  });

  it("leaves contact data whole for an account that may see it", () => {
    expect(shownPhone("13800138000", true)).toBe("13800138000");
    expect(shownWechat("wx_zs", true)).toBe("wx_zs");
    expect(shownPhone("13800138000", false)).toBe("138****8000");
    expect(shownWechat("wx_zs", false)).toBe("w***s");
  });
});
