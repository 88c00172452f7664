import { describe, expect, it } from "vitest";
import { itemCreateRequest, packCreateRequest, requestCreateForm, takeCreateForms } from "./create-form";

describe("a new form asked for by the route", () => {
  it("asks for nothing without action=create", () => {
    for (const q of [{}, { action: "open", name: "x" }, { action: "Create" }, { action: ["x", "create"] }]) {
      expect(packCreateRequest(q)).toBeNull();
      expect(itemCreateRequest(q)).toBeNull();
    }
  });

  it("shows the amounts in yuan and leaves out what does not read as one", () => {
    expect(
      packCreateRequest({ action: "create", name: "充 500 送 60", rechargeAmtCents: "50000", giftAmtCents: "6000" }),
    ).toEqual({ name: "充 500 送 60", rechargeAmt: "500.00", giftAmt: "60.00" });
    expect(packCreateRequest({ action: "create", rechargeAmtCents: "0", giftAmtCents: "-5", remark: " " })).toEqual({});
    expect(
      itemCreateRequest({ action: "create", normalPriceCents: "3850", memberPriceCents: "1e3", colorKey: "red" }),
    ).toEqual({ normalPrice: "38.50", colorKey: "red" });
  });

  it("takes only the form's own fields", () => {
    expect(itemCreateRequest({ action: "create", rechargeAmtCents: "100", name: "洗剪" })).toEqual({ name: "洗剪" });
    expect(packCreateRequest({ action: "create", colorKey: "red", normalPriceCents: "100" })).toEqual({});
  });
});

describe("create requests on their way to a page", () => {
  it("keeps the last one for a page not there yet and hands on later ones at once", () => {
    const seen: unknown[] = [];
    requestCreateForm("/packs", { action: "create", name: "a" });
    requestCreateForm("/packs", { action: "create", name: "b" });
    const stopItems = takeCreateForms("/items", (q) => seen.push(["items", q]));
    expect(seen).toEqual([]);
    const stop = takeCreateForms("/packs", (q) => seen.push(q));
    requestCreateForm("/packs", { action: "create", name: "c" });
    expect(seen).toEqual([{ action: "create", name: "b" }, { action: "create", name: "c" }]);

    stop();
    requestCreateForm("/packs", { action: "create", name: "d" });
    expect(seen).toHaveLength(2);
    stopItems();
  });
});
