// The till's cart and the requests made from it: pricing, checkout and
// holding. The program prices every cart itself; the unit prices kept here
// only label the lines until its answer arrives.
import type {
  BillCalculateRequest,
  BillCheckoutItemInput,
  BillCheckoutRequest,
  PendingOrderResponse,
  PendingOrderSaveRequest,
  RoundingType,
} from "@tellam/api-types";
import type { PayChannel } from "../api/bill";

export type { RoundingType } from "@tellam/api-types";

export const roundingLabels: Record<RoundingType, string> = {
  fen: "不抹零",
  jiao: "抹角",
  yuan: "抹元",
  ten: "抹十元",
};

export const MAX_QUANTITY = 999;

export interface CartLine {
  itemId: number;
  name: string;
  unitPrice: number;
  quantity: number;
  // Gift uses asked for on the line: null lets the program use as many as
  // the member's grants allow, 0 none, n at most n.
  giftTimes: number | null;
}

export interface PosCart {
  lines: CartLine[];
  // Ended timed services a held order brought along; the till keeps them so
  // that nothing of a resumed cart is lost.
  timedServiceIds: number[];
  // The typed amount of a sale without items, in fen; 0 when none.
  amount: number;
  reductionAmt: number;
  roundingType: RoundingType;
  // The held order this cart was resumed from; 0 for a fresh cart.
  pendingOrderId: number;
}

export interface PricedItem {
  id: number;
  name: string;
  normalPrice: number;
  memberPrice: number;
}

export function emptyCart(): PosCart {
  return { lines: [], timedServiceIds: [], amount: 0, reductionAmt: 0, roundingType: "fen", pendingOrderId: 0 };
}

export function normalizeRounding(text: string | null | undefined): RoundingType {
  return text === "jiao" || text === "yuan" || text === "ten" ? text : "fen";
}

export const unitPriceFor = (item: PricedItem, hasMember: boolean): number =>
  hasMember ? item.memberPrice : item.normalPrice;

const clampQuantity = (q: number): number => Math.min(MAX_QUANTITY, Math.max(1, Math.trunc(q) || 1));

// Adds the item (one more of it when it is already in the cart, as the
// program merges lines of one item anyway) and gives the index of its line.
export function addItem(cart: PosCart, item: PricedItem, hasMember: boolean, quantity = 1): number {
  const i = cart.lines.findIndex((l) => l.itemId === item.id);
  if (i >= 0) {
    cart.lines[i].quantity = clampQuantity(cart.lines[i].quantity + quantity);
    return i;
  }
  cart.lines.push({
    itemId: item.id,
    name: item.name,
    unitPrice: unitPriceFor(item, hasMember),
    quantity: clampQuantity(quantity),
    giftTimes: null,
  });
  // A cart with items is priced from them; a typed amount no longer applies.
  cart.amount = 0;
  return cart.lines.length - 1;
}

export function setQuantity(cart: PosCart, index: number, quantity: number): void {
  const line = cart.lines[index];
  if (line) line.quantity = clampQuantity(quantity);
}

// The member's prices replace the walk-in ones (and back) when the member
// changes under a kept cart.
export function repriceLines(cart: PosCart, catalogue: Map<number, PricedItem>, hasMember: boolean): void {
  for (const line of cart.lines) {
    const item = catalogue.get(line.itemId);
    if (item) line.unitPrice = unitPriceFor(item, hasMember);
  }
}

// A sale without items and timed services is priced at its typed amount.
export const isAmountSale = (cart: PosCart): boolean => cart.lines.length === 0 && cart.timedServiceIds.length === 0;

// Whether there is anything the program could price.
export const hasContent = (cart: PosCart): boolean => !isAmountSale(cart) || cart.amount > 0;

function itemInputs(cart: PosCart, giftsOn: boolean): BillCheckoutItemInput[] {
  return cart.lines.map((l) => ({
    itemId: l.itemId,
    quantity: l.quantity,
    // Without the gift feature every line asks for none, so that nothing the
    // operator cannot see is spent.
    giftTimes: giftsOn ? l.giftTimes : 0,
  }));
}

export function calculateRequest(memberId: number, cart: PosCart, giftsOn: boolean): BillCalculateRequest {
  return {
    memberId,
    items: itemInputs(cart, giftsOn),
    timedServiceIds: [...cart.timedServiceIds],
    totalAmount: isAmountSale(cart) ? cart.amount : 0,
    reductionAmt: cart.reductionAmt,
    roundingType: cart.roundingType,
  };
}

export function checkoutRequest(
  memberId: number,
  cart: PosCart,
  giftsOn: boolean,
  cashPay: number,
  payChannel: PayChannel,
  employeeIds: number[],
): BillCheckoutRequest {
  return {
    ...calculateRequest(memberId, cart, giftsOn),
    cashPay,
    payChannel,
    pendingOrderId: cart.pendingOrderId,
    employeeIds: [...employeeIds],
  };
}

// Holding a resumed cart replaces its held order instead of making another.
export function pendingSaveRequest(memberId: number, cart: PosCart, giftsOn: boolean): PendingOrderSaveRequest {
  return { id: cart.pendingOrderId, ...calculateRequest(memberId, cart, giftsOn) };
}

// A held order back in the till: its lines (priced from the catalogue when
// the item is still there), or its amount in mode "amount".
export function cartFromPending(order: PendingOrderResponse, catalogue: Map<number, PricedItem>): PosCart {
  const hasMember = order.memberId > 0;
  const cart = emptyCart();
  cart.pendingOrderId = order.id;
  cart.reductionAmt = order.reductionAmt;
  cart.roundingType = normalizeRounding(order.roundingType);
  if (order.mode === "amount") {
    cart.amount = order.totalAmount;
    return cart;
  }
  cart.lines = order.items.map((i) => {
    const item = catalogue.get(i.itemId);
    return {
      itemId: i.itemId,
      name: item?.name ?? i.itemName,
      unitPrice: item ? unitPriceFor(item, hasMember) : 0,
      quantity: clampQuantity(i.quantity),
      giftTimes: null,
    };
  });
  cart.timedServiceIds = [...order.timedServiceIds];
  return cart;
}

// Whether a count-card checkout of `uses` of the item pays for all the cart
// holds; a held order is completed by the card only then.
export function cardPaysAll(cart: PosCart, itemId: number, uses: number): boolean {
  return (
    cart.timedServiceIds.length === 0 &&
    cart.lines.length === 1 &&
    cart.lines[0].itemId === itemId &&
    cart.lines[0].quantity <= uses
  );
}

// The uses a count card paid leave the cart (their whole line when they
// cover it), so that the next checkout does not charge them a second time.
// Gives the index of the line selected afterwards.
export function takeCardUses(cart: PosCart, itemId: number, uses: number, selected: number): number {
  const i = cart.lines.findIndex((l) => l.itemId === itemId);
  if (i < 0) return selected;
  const line = cart.lines[i];
  if (line.quantity > uses) {
    line.quantity -= uses;
    if (line.giftTimes !== null) line.giftTimes = Math.min(line.giftTimes, line.quantity);
    return selected;
  }
  cart.lines.splice(i, 1);
  return Math.max(0, Math.min(selected, cart.lines.length - 1));
}

// The uses a count-card checkout takes of one item.
export interface CardUse {
  itemId: number;
  useCount: number;
}

// The sale the commission window previews: what the trade being entered
// will count as paid. A balance checkout counts the bill's balance and
// outside parts and its gift value; a count-card checkout counts what the
// card pays, the item's member price times the uses, whatever the cart
// around them comes to.
export function commissionSale(
  pricing: { paidAmount: number; giftDeductAmt: number } | null,
  card: CardUse | null,
  catalogue: Map<number, PricedItem>,
): { scene: "checkout" | "times-card-consume"; actualAmount: number } {
  if (card) {
    const item = catalogue.get(card.itemId);
    return { scene: "times-card-consume", actualAmount: item ? item.memberPrice * card.useCount : 0 };
  }
  return { scene: "checkout", actualAmount: pricing ? pricing.paidAmount + pricing.giftDeductAmt : 0 };
}
