// The item picker window on its own route: it searches by name and pinyin,
// keeps the selection it was given, and answers with its request id.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.items();
}

export default async function itemPicker(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  await step("the item picker confirms two items to the window that asked", async () => {
    // The main window stands in for an opener and records the answers.
    await mp.evaluate(() => {
      window.__confirmed = [];
      window.tellam.on("consume-item-picker-confirmed", (e) => window.__confirmed.push(e.data));
    });
    const ids = await mp.evaluate(async () => {
      const r = await window.tellam.call("ConsumeItem", "List", { enabled: true });
      return Object.fromEntries(r.list.map((i) => [i.name, i.id]));
    });
    assert.ok(ids["洗剪吹"] && ids["烫发"] && !ids["染发"], `enabled items: ${JSON.stringify(ids)}`);

    const picker = await s.open(
      "w-picker",
      `/consume-item-picker?opener=main&requestId=req1&selected=${ids["烫发"]}`,
      { width: 820, height: 640 },
    );
    const pp = picker.page;
    const tiles = pp.locator(".picker-tile");
    await assertText(tiles, "洗剪吹");
    assert.equal(await tiles.count(), 2, "a disabled item is not offered");
    await waitUntil(async () => !(await pp.evaluate(() => location.hash)).includes("?"), "the request left the address");
    assert.equal(await pp.locator(".picker-tile.chosen").count(), 1, "the opener's selection is kept");

    const search = pp.locator(".picker-search input");
    for (const [keyword, name] of [["xjc", "洗剪吹"], ["tangfa", "烫发"], ["剪", "洗剪吹"]]) {
      await search.fill(keyword);
      await waitUntil(async () => (await tiles.allInnerTexts()).length === 1, `one tile for ${keyword}`);
      await assertText(tiles, name);
    }
    await search.fill("xjc");
    await tiles.first().click();
    await search.fill("");
    await waitUntil(async () => (await pp.locator(".picker-tile.chosen").count()) === 2, "two chosen");
    await pp.screenshot({ path: shot("item-picker.png") });

    await pp.keyboard.press("Enter");
    await waitUntil(async () => (await mp.evaluate(() => window.__confirmed.length)) === 1, "the answer arrived");
    const [answer] = await mp.evaluate(() => window.__confirmed);
    assert.deepEqual(answer, { requestId: "req1", itemIds: [ids["洗剪吹"], ids["烫发"]] });
    await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
    await pp.close();
    s.forget(pp);
  });
}
