import { describe, expect, it } from "vitest";
import { rechargeRequest, type RechargeForm } from "./recharge-form";

const form = (f: Partial<RechargeForm>): RechargeForm => ({
  packId: 0,
  amount: "",
  gift: "",
  payChannel: "cash",
  remark: "",
  ...f,
});

describe("the recharge request", () => {
  it("a pack sends no amounts of its own, and the remark trimmed", () => {
    expect(rechargeRequest(form({ packId: 3, amount: "999", remark: "  老客 " }))).toEqual({
      body: { packId: 3, rechargeAmt: 0, giftAmt: 0, payChannel: "cash", remark: "老客" },
    });
  });

  it.each([
    ["300", "", 30000, 0],
    ["0.1", "0.2", 10, 20],
    ["19.99", "0.01", 1999, 1],
    ["￥100000", "100000", 10_000_000, 10_000_000],
  ])("typed %s yuan and %s gift book exact fen", (amount, gift, rechargeAmt, giftAmt) => {
    expect(rechargeRequest(form({ amount, gift, payChannel: "wechat" }))).toEqual({
      body: { packId: 0, rechargeAmt, giftAmt, payChannel: "wechat", remark: "" },
    });
  });

  it.each([
    ["", "", ["rechargeAmt"]],
    ["0", "", ["rechargeAmt"]],
    ["1.234", "", ["rechargeAmt"]],
    ["-5", "", ["rechargeAmt"]],
    ["100000.01", "", ["rechargeAmt"]],
    ["10", "abc", ["giftAmt"]],
    ["x", "1.001", ["rechargeAmt", "giftAmt"]],
  ])("typed %s yuan and %s gift are refused before sending", (amount, gift, fields) => {
    const r = rechargeRequest(form({ amount, gift }));
    expect("errors" in r && r.errors.map((e) => e.field)).toEqual(fields);
  });
});
