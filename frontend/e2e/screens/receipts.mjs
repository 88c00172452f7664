// Receipts of the till on the private CUPS server's raw queue: printing is
// switched on, a checkout's receipt reaches the queue's device (a sink on
// loopback that this screen owns) 32 columns wide, and with the queue
// stopped the till asks whether to send the held receipt, which prints once
// the queue runs again; the recharge window asks the same for a recharge's
// receipt, which the operator declines. Printing is switched off again at
// the end.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";
import { cups, cupsTestQueue, openSink, receiptLines } from "../printing.mjs";

// The member 收银会员 with a balance; the pack 充100送10.
export async function seed(shop) {
  await shop.account1();
  await shop.items();
  await shop.packs();
  await shop.member("收银会员", "13655558321", 50000);
}

// Columns a receipt line takes: Chinese characters two, ASCII one.
const columns = (line) => [...line].reduce((w, c) => w + (c.codePointAt(0) > 0x7e ? 2 : 1), 0);

export default async function receipts(s) {
  const { step, shot } = s;
  const queue = cupsTestQueue("the till's receipts");
  if (!queue) return;
  const mp = s.main.page;
  const savePrinting = (enabled) =>
    mp.evaluate(
      ([enabled, printer]) =>
        window.tellam.call("Print", "SavePrintSettings", {
          enabled,
          printer,
          paperWidth: 58,
          onRecharge: true,
          onCheckout: true,
          supported: true,
        }),
      [enabled, queue],
    );
  const lastBill = () => mp.evaluate(async () => (await window.tellam.call("Bill", "List", {})).list[0].id);
  // The first job at the sink that is the receipt of bill `id`.
  const receiptOf = async (sink, id) => {
    let found;
    await waitUntil(
      () => {
        found = sink.jobs.map(receiptLines).find((lines) => lines.some((l) => new RegExp(`^单号 +#${id}$`).test(l)));
        return !!found;
      },
      `the receipt of bill ${id} at the sink`,
      15000,
    );
    return found;
  };

  const sink = await openSink(queue);
  let till;
  try {
    // The member 收银会员, one item, the checkout key.
    const checkOut = async () => {
      const tp = till.page;
      await waitUntil(
        () => tp.evaluate(() => !!document.activeElement?.closest("[data-pos-search=member]")),
        "focus in the member search",
      );
      await tp.keyboard.type("8321");
      await assertText(tp.locator(".member-search-item.active"), "收银会员");
      await tp.keyboard.press("Enter");
      await assertText(tp.locator(".pos-member-card"), "收银会员");
      await tp.keyboard.type("xjc");
      await assertText(tp.locator(".pos-item.active"), "洗剪吹");
      await tp.keyboard.press("Enter");
      await assertText(tp.locator(".pos-cart-line"), "洗剪吹");
      await tp.keyboard.press("Control+Enter");
      await assertText(tp.locator(".pos-outcome"), "已结账");
      return lastBill();
    };

    await step("with printing on, a checkout at the till prints its receipt at the queue's device", async () => {
      await savePrinting(true);
      till = await s.open("pos", "/pos", { width: 1080, height: 700 });
      const id = await checkOut();
      const lines = await receiptOf(sink, id);
      assert.ok(lines.includes("消费小票"), lines.join("\n"));
      assert.ok(lines.includes("-".repeat(32)), "a 58 mm divider");
      assert.ok(lines.some((l) => /^会员 +收银会员$/.test(l) && columns(l) === 32), "the member line fills 32 columns");
      assert.ok(lines.some((l) => /^洗剪吹$/.test(l)), "the item's own line");
      assert.ok(lines.some((l) => /^余额支付 +\d+\.\d{2}$/.test(l) && columns(l) === 32), "the balance payment");
      assert.ok(lines.includes("谢谢惠顾"));
    });

    await step("with the queue stopped the till asks, and the held receipt prints once the queue runs again", async () => {
      const tp = till.page;
      cups("cupsdisable", queue);
      let id;
      try {
        id = await checkOut();
        const box = tp.locator(".receipt-offline-box");
        await assertText(box, "打印队列已暂停");
        await tp.screenshot({ path: shot("pos-receipt-held.png") });
      } finally {
        cups("cupsenable", queue);
      }
      await tp.locator(".receipt-offline-box").getByRole("button", { name: "仍然发送" }).click();
      const lines = await receiptOf(sink, id);
      assert.ok(lines.includes("消费小票"));
      await tp.locator(".receipt-offline-box").waitFor({ state: "hidden" });
    });

    await step("with the queue stopped the recharge window asks too, and declining drops the receipt", async () => {
      const memberId = await mp.evaluate(async () => (await window.tellam.call("Bill", "List", {})).list[0].memberId);
      const w = await s.open("w-recharge-receipt", `/recharge?memberId=${memberId}`, { width: 1080, height: 700 });
      const rp = w.page;
      await assertText(rp.locator(".rw-member-card"), "收银会员");
      cups("cupsdisable", queue);
      try {
        await rp.locator(".rw-pack", { hasText: "充100送10" }).click();
        await rp.locator(".rw-submit").click();
        await assertText(rp.locator(".rw-result"), "充值成功");
        await assertText(rp.locator(".receipt-offline-box"), "打印队列已暂停");
        await rp.screenshot({ path: shot("recharge-receipt-held.png") });
        await rp.locator(".receipt-offline-box").getByRole("button", { name: "不打印" }).click();
        await rp.locator(".receipt-offline-box").waitFor({ state: "hidden" });
      } finally {
        cups("cupsenable", queue);
      }
      await rp.close();
      s.forget(rp);
    });
  } finally {
    await savePrinting(false).catch(() => {});
    if (till) {
      await till.page.close();
      s.forget(till.page);
    }
    await sink.close();
  }
}
