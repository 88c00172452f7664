import { describe, expect, it } from "vitest";
import type { PendingOrderResponse } from "@tellam/api-types";
import {
  addItem,
  calculateRequest,
  cardPaysAll,
  cartFromPending,
  checkoutRequest,
  commissionSale,
  emptyCart,
  pendingSaveRequest,
  repriceLines,
  setQuantity,
  takeCardUses,
  type PricedItem,
} from "./pos-cart";

const wash: PricedItem = { id: 1, name: "洗剪吹", normalPrice: 4050, memberPrice: 3800 };
const perm: PricedItem = { id: 2, name: "烫发", normalPrice: 12000, memberPrice: 9950 };
const catalogue = new Map([wash, perm].map((i) => [i.id, i]));

function held(over: Partial<PendingOrderResponse>): PendingOrderResponse {
  return {
    id: 9,
    status: "pending",
    memberId: 7,
    memberName: "张三",
    mode: "items",
    totalAmount: 0,
    reductionAmt: 0,
    roundingType: "fen",
    estimatedAmount: 0,
    items: [],
    timedServiceIds: [],
    adminName: "店长",
    createdAt: "",
    updatedAt: "",
    ...over,
  };
}

describe("till cart", () => {
  it("merges one item into one line and keeps quantities within 1 to 999", () => {
    const cart = emptyCart();
    expect(addItem(cart, wash, true)).toBe(0);
    expect(addItem(cart, perm, true)).toBe(1);
    expect(addItem(cart, wash, true, 2)).toBe(0);
    expect(cart.lines.map((l) => [l.itemId, l.quantity, l.unitPrice])).toEqual([
      [1, 3, 3800],
      [2, 1, 9950],
    ]);
    setQuantity(cart, 0, 0);
    expect(cart.lines[0].quantity).toBe(1);
    setQuantity(cart, 0, 5000);
    expect(cart.lines[0].quantity).toBe(999);
  });

  it("prices a typed amount only when the cart has no items", () => {
    const cart = emptyCart();
    cart.amount = 5000;
    expect(calculateRequest(0, cart, false)).toMatchObject({ items: [], totalAmount: 5000 });
    addItem(cart, wash, false);
    expect(calculateRequest(0, cart, false)).toMatchObject({ totalAmount: 0, items: [{ itemId: 1, quantity: 1 }] });
    expect(cart.amount).toBe(0);
  });

  it("asks for gift uses only while the gift feature is on", () => {
    const cart = emptyCart();
    addItem(cart, wash, true);
    addItem(cart, perm, true);
    cart.lines[1].giftTimes = 2;
    expect(calculateRequest(7, cart, true).items).toEqual([
      { itemId: 1, quantity: 1, giftTimes: null },
      { itemId: 2, quantity: 1, giftTimes: 2 },
    ]);
    expect(calculateRequest(7, cart, false).items?.map((i) => i.giftTimes)).toEqual([0, 0]);
  });

  it("books a resumed cart against its held order and holds it over the same order", () => {
    const cart = cartFromPending(
      held({ items: [{ itemId: 2, itemName: "烫发", quantity: 2 }], timedServiceIds: [5], reductionAmt: 100, roundingType: "yuan" }),
      catalogue,
    );
    expect(cart.lines).toEqual([{ itemId: 2, name: "烫发", unitPrice: 9950, quantity: 2, giftTimes: null }]);
    const req = checkoutRequest(7, cart, false, 0, "cash", [4, 2]);
    expect(req).toMatchObject({ pendingOrderId: 9, timedServiceIds: [5], reductionAmt: 100, roundingType: "yuan", employeeIds: [4, 2] });
    expect(pendingSaveRequest(7, cart, false)).toMatchObject({ id: 9, timedServiceIds: [5] });
    expect(pendingSaveRequest(7, emptyCart(), false).id).toBe(0);
  });

  it.each([
    ["a sale without items comes back as its amount", held({ mode: "amount", totalAmount: 5000, items: [] }), 5000, 0],
    [
      "an item since deleted keeps its stored name",
      held({ items: [{ itemId: 44, itemName: "旧项目", quantity: 1 }] }),
      0,
      1,
    ],
  ])("%s", (_, order, amount, lines) => {
    const cart = cartFromPending(order, catalogue);
    expect(cart.amount).toBe(amount);
    expect(cart.lines.length).toBe(lines);
    if (lines) expect(cart.lines[0].name).toBe("旧项目");
    // Holding it again stores the same mode: no lines and the amount.
    expect(pendingSaveRequest(7, cart, false)).toMatchObject({ totalAmount: amount });
  });

  it("switches line prices with the member", () => {
    const cart = emptyCart();
    addItem(cart, perm, false);
    expect(cart.lines[0].unitPrice).toBe(12000);
    repriceLines(cart, catalogue, true);
    expect(cart.lines[0].unitPrice).toBe(9950);
  });

  // Carts as [item id, quantity] lines, the card paying `uses` of the wash.
  it.each([
    ["the card line alone", [[1, 1]], [], 1, [], true],
    ["the card line beside another item", [[2, 1], [1, 1]], [], 1, [[2, 1]], false],
    ["more of the item than the card paid", [[1, 3]], [], 2, [[1, 1]], false],
    ["uses that cover the line", [[1, 2]], [], 3, [], true],
    ["a card line with a timed service", [[1, 1]], [5], 1, [], false],
    ["an item the card did not pay", [[2, 1]], [], 1, [[2, 1]], false],
  ])("a count-card checkout of %s leaves only what is still to pay", (_, lines, timed, uses, left, all) => {
    const cart = emptyCart();
    for (const [id, quantity] of lines) addItem(cart, id === 1 ? wash : perm, true, quantity);
    cart.timedServiceIds = [...timed];
    expect(cardPaysAll(cart, 1, uses)).toBe(all);
    const selected = takeCardUses(cart, 1, uses, lines.length - 1);
    expect(cart.lines.map((l) => [l.itemId, l.quantity])).toEqual(left);
    expect(selected).toBeLessThanOrEqual(Math.max(0, cart.lines.length - 1));
    // What is left is all a following checkout asks for.
    expect(checkoutRequest(7, cart, false, 0, "cash", []).items).toEqual(
      left.map(([itemId, quantity]) => ({ itemId, quantity, giftTimes: 0 })),
    );
  });

  // The bill of three washes at the member price (114.00), one use paid by a
  // gift (38.00) and 5.40 taken off: paid 70.60.
  const bill = { paidAmount: 7060, giftDeductAmt: 3800 };
  it.each([
    ["a balance checkout counts the bill's paid and gift parts", bill, null, "checkout", 10860],
    ["a count card counts the member price of its uses, not the bill", bill, { itemId: 1, useCount: 3 }, "times-card-consume", 11400],
    ["a count card paying fewer uses than the cart holds", bill, { itemId: 1, useCount: 1 }, "times-card-consume", 3800],
    ["a count card for an item the cart does not hold", bill, { itemId: 2, useCount: 2 }, "times-card-consume", 19900],
    ["a count card before the cart is priced", null, { itemId: 2, useCount: 1 }, "times-card-consume", 9950],
    ["a count card for an item no longer offered", bill, { itemId: 99, useCount: 1 }, "times-card-consume", 0],
    ["a cart not yet priced", null, null, "checkout", 0],
  ])("the commission window previews what the trade stores: %s", (_, pricing, card, scene, actualAmount) => {
    expect(commissionSale(pricing, card, catalogue)).toEqual({ scene, actualAmount });
  });
});
