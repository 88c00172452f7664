// Voice announcements, switched on with both triggers: a sale checked out
// at the till is announced, and the headless run writes what it
// would have said to its record, where this step finds it.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.speech(true);
}

export default async function voice(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;

  await step("a sale checked out at the till is announced in the headless run's record", async () => {
    const switches = await mp.evaluate(() => window.tellam.call("Speech", "GetSpeechSettings"));
    assert.deepEqual(switches, { enabled: true, onRecharge: true, onCheckout: true }, "as they were saved");
    const text = "收款成功，99.9 元";
    const said = () => program.spoken().filter((t) => t === text).length;
    const before = said();

    const till = await s.open("pos-voice", "/pos", { width: 1080, height: 700 });
    const tp = till.page;
    // The till shows its window once it has loaded, then puts the cursor in
    // the member search; a key pressed before that would be taken back.
    await waitUntil(() => till.ops.includes("show"), "the till shows its window");
    await waitUntil(() => tp.evaluate(() => !!document.activeElement?.closest("[data-pos-search=member]")), "the till is ready");
    // A walk-in's sale of an amount, without items.
    await tp.keyboard.press("F4");
    await waitUntil(() => tp.evaluate(() => !!document.activeElement?.closest("[name=totalAmount]")), "the amount field");
    await tp.keyboard.type("99.9");
    await assertText(tp.locator(".pos-fig-paid"), "¥99.90");
    await tp.keyboard.press("Control+Enter");
    await assertText(tp.locator(".pos-outcome"), "已结账");
    // Texts that came before it may still be playing; the newest is never dropped.
    await waitUntil(() => said() === before + 1, `"${text}" in spoken.txt`, 30000, 200);
    await tp.screenshot({ path: shot("pos-voice.png") });
    await tp.close();
    s.forget(tp);
  });
}
