import type { CheckoutCommissionScene } from "@tellam/api-types";
import { computed, onUnmounted, ref, watch, type Ref } from "vue";
import { Trades } from "../api/trade";
import { emit, windowName } from "./bridge";
import {
  acceptConfirmed,
  checkoutCommissionEvents,
  commissionModeLabels,
  formatBp,
  type CommissionDraft,
} from "./commission";
import { newPickerRequestId } from "./employee-picker";
import { useEvent } from "./events";
import { attempt } from "./form";
import { formatFen } from "./money";

export type CommissionScene = CheckoutCommissionScene;

// The side of a page entering a sale (the till, the recharge, the card
// opening): it opens the commission window with the sale as it stands, takes
// back only the answer to its own latest request, and withdraws that request
// when the sale is reset or the page goes away. The draft goes with the sale
// as its "commission"; the window's employees replace the page's
// attribution (`employeeIds`). Shares set for some people no longer fit once
// the page names others, so a change of the attribution made elsewhere drops
// the draft. A page entering two kinds of sale (the till's balance and
// count-card checkouts) names the one under way with the sale's `scene`.
export function useCheckoutCommission(
  scene: CommissionScene,
  employeeIds: Ref<number[]>,
  sale: () => { actualAmount: number; memberName: string; scene?: CommissionScene },
) {
  const draft = ref<CommissionDraft | null>(null);
  let pending = "";
  let adopted: number[] | null = null;
  watch(employeeIds, (ids) => {
    const mine = adopted !== null && ids.length === adopted.length && ids.every((id, i) => id === adopted?.[i]);
    adopted = null;
    if (!mine) draft.value = null;
  });

  function context() {
    const s = sale();
    return {
      requestId: pending,
      opener: windowName(),
      scene: s.scene ?? scene,
      // The window's request takes 0 to 100000 yuan and a name of 50 characters.
      actualAmount: Math.min(Math.max(0, s.actualAmount), 10000000),
      memberName: [...s.memberName].slice(0, 50).join(""),
      employeeIds: [...employeeIds.value],
      commission: draft.value ? { ...draft.value, shares: draft.value.shares.map((x) => ({ ...x })) } : null,
    };
  }

  async function open() {
    pending = newPickerRequestId();
    const c = context();
    const opened = await attempt(() => Trades.openCheckoutCommissionWindow(c).then(() => true));
    // A window already open keeps its address; the context reaches it here.
    if (opened) void emit(checkoutCommissionEvents.context, c).catch(() => {});
  }

  function withdraw() {
    if (pending === "") return;
    pending = "";
    void emit(checkoutCommissionEvents.dismiss, { opener: windowName() }).catch(() => {});
  }

  // A new sale starts without a commission (the page clears its staff).
  function reset() {
    draft.value = null;
    withdraw();
  }

  useEvent(checkoutCommissionEvents.confirmed, (e) => {
    const answer = acceptConfirmed(pending, e.data);
    if (!answer) return;
    pending = "";
    adopted = answer.employeeIds;
    employeeIds.value = answer.employeeIds;
    draft.value = answer.commission;
  });
  onUnmounted(withdraw);

  const summary = computed(() => {
    const d = draft.value;
    if (!d) return "";
    if (d.commissionMode === "ratio") return `${commissionModeLabels.ratio} ${formatBp(d.commissionRateBp)}%`;
    if (d.commissionMode === "fixed") return `${commissionModeLabels.fixed} ${formatFen(d.fixedAmount)} 元`;
    return commissionModeLabels.none;
  });

  return { draft, open, reset, summary };
}
