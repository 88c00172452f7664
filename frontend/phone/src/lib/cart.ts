// The phone's cart: the till's cart without timed services, held orders or
// chosen gift counts (the program uses the member's gift grants by its own
// rule), and its requests in the phone API's form.
import { hasContent, isAmountSale, type PosCart } from "../../../desktop/src/lib/pos-cart";
import type {
  CalculateBody,
  MobileBillCalculateResponse,
  CheckoutBody,
  PayChannel,
} from "../types";

export {
  addItem,
  emptyCart,
  MAX_QUANTITY,
  repriceLines,
  roundingLabels,
  setQuantity,
  type PosCart,
} from "../../../desktop/src/lib/pos-cart";

// What to price; null for a cart with nothing in it.
export function calculateRequest(memberId: number, cart: PosCart): CalculateBody | null {
  if (!hasContent(cart)) return null;
  return {
    memberId,
    items: cart.lines.map((l) => ({ itemId: l.itemId, quantity: l.quantity })),
    totalAmount: isAmountSale(cart) ? cart.amount : 0,
    reductionAmt: cart.reductionAmt,
    roundingType: cart.roundingType,
  };
}

// The checkout of the priced cart: the outside part is the one the program
// priced, so that what the phone shows is what is booked.
export function checkoutRequest(
  priced: CalculateBody,
  pricing: MobileBillCalculateResponse,
  payChannel: PayChannel,
): CheckoutBody {
  return { ...priced, cashPay: pricing.cashPay, payChannel };
}

export function removeLine(cart: PosCart, index: number): void {
  cart.lines.splice(index, 1);
}
