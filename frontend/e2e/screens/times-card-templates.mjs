// The card types: account 1 keeps the count card templates, choosing the
// covered items in the item picker, and sees an item switched off in the
// catalogue mark its templates as needing an edit.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.items();
}

export default async function timesCardTemplates(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  const table = mp.locator(".card-templates-table");
  const row = (name) => table.locator(".el-table__body tr", { hasText: name });
  const names = async () => (await table.locator(".el-table__body tr td:nth-child(2)").allInnerTexts()).map((t) => t.trim());
  const dialogOf = (title) => mp.locator(".el-dialog", { hasText: title });
  const setItem = (name, enabled) =>
    mp.evaluate(
      async ([name, enabled]) => {
        const r = await window.tellam.call("ConsumeItem", "List", {});
        const item = r.list.find((i) => i.name === name);
        await window.tellam.call("ConsumeItem", "SetEnabled", { id: item.id, enabled });
      },
      [name, enabled],
    );

  async function chooseTier(dialog, label) {
    await dialog.locator(".card-template-duration").click();
    await mp.locator(".el-select-dropdown__item:visible", { hasText: label }).click();
  }

  await step("account 1 creates a card type with items chosen in the item picker", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "计次卡" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "卡种管理" }).click();
    await assertText(table, "还没有卡种");

    await mp.getByRole("button", { name: "新增卡种" }).click();
    const dialog = dialogOf("新增卡种");
    await dialog.locator("input[name=name]").fill("洗剪吹十次卡");
    await dialog.locator(".el-radio-button", { hasText: "指定项目" }).click();
    await dialog.locator("input[name=amount]").fill("300");
    // The save button stays in view however tall the form, also in a
    // window at its minimum size.
    for (const size of [{ width: 1366, height: 768 }, { width: 1024, height: 640 }]) {
      await mp.setViewportSize(size);
      await waitUntil(async () => {
        const box = await dialog.getByRole("button", { name: "保存" }).boundingBox();
        return box !== null && box.y >= 0 && box.y + box.height <= size.height;
      }, `保存 inside ${size.width} × ${size.height}`);
    }
    await mp.setViewportSize({ width: 1366, height: 768 });
    await dialog.getByRole("button", { name: "保存" }).click();
    await assertText(dialog.locator(".el-form-item__error"), "请至少选择一个可用项目");

    // The page asks the program for the picker. The scenario answers that
    // call itself and shows the picker the program would open, with the
    // request the page sent.
    const requests = [];
    const standIn = async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (body.service !== "ConsumeItemPicker" || body.method !== "OpenPicker") return route.continue();
      requests.push(body.args[0]);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ result: null }) });
    };
    await mp.route("**/bridge/call", standIn);
    await dialog.getByRole("button", { name: "选择项目" }).click();
    await waitUntil(() => requests.length === 1, "the page asked for the picker");
    await mp.unroute("**/bridge/call", standIn);
    const [request] = requests;
    assert.equal(request.opener, "main");
    assert.deepEqual(request.itemIds, []);
    const picker = await s.open(
      "w-card-picker",
      `/consume-item-picker?opener=${request.opener}&requestId=${request.requestId}`,
      { width: 820, height: 640 },
    );
    const pp = picker.page;
    const tiles = pp.locator(".picker-tile");
    await assertText(tiles, "洗剪吹");
    await tiles.filter({ hasText: "烫发" }).click();
    await tiles.filter({ hasText: "洗剪吹" }).click();
    await pp.keyboard.press("Enter");
    await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
    await pp.close();
    s.forget(pp);

    const chosen = dialog.locator(".card-template-chosen .el-tag");
    await waitUntil(async () => (await chosen.allInnerTexts()).join() === "洗剪吹,烫发", "the chosen items in the dialog");
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(row("洗剪吹十次卡"), "1个月");
    await assertText(row("洗剪吹十次卡"), "300.00");
    await assertText(row("洗剪吹十次卡"), "可开卡");
    assert.deepEqual(await row("洗剪吹十次卡").locator(".el-tag.item-ok").allInnerTexts(), ["洗剪吹", "烫发"]);
  });

  await step("a custom tier keeps its days, a taken name is refused, the list is reordered", async () => {
    await mp.getByRole("button", { name: "新增卡种" }).click();
    const dialog = dialogOf("新增卡种");
    await dialog.locator("input[name=name]").fill("季度卡");
    await chooseTier(dialog, "自定义");
    await dialog.locator("input[name=customDays]").fill("45");
    await dialog.locator("input[name=customDays]").press("Tab");
    await dialog.locator("input[name=amount]").fill("88.8");
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(row("季度卡"), "45天");
    await assertText(row("季度卡"), "全部项目");
    await assertText(row("季度卡"), "88.80");

    await mp.getByRole("button", { name: "新增卡种" }).click();
    const twice = dialogOf("新增卡种");
    await twice.locator("input[name=name]").fill("季度卡");
    await twice.locator("input[name=amount]").fill("1");
    await twice.getByRole("button", { name: "保存" }).click();
    await assertText(mp.locator(".el-message--error"), "已存在同名计次卡卡种");
    await twice.getByRole("button", { name: "取消" }).click();
    await twice.waitFor({ state: "hidden" });

    await row("季度卡").getByRole("button", { name: "编辑" }).click();
    const edit = dialogOf("编辑卡种");
    assert.equal(await edit.locator("input[name=amount]").inputValue(), "88.80");
    assert.equal(await edit.locator("input[name=customDays]").inputValue(), "45");
    await edit.locator("input[name=name]").fill("45天卡");
    await edit.getByRole("button", { name: "保存" }).click();
    await edit.waitFor({ state: "hidden" });
    await assertText(row("45天卡"), "45天");

    await row("45天卡").getByRole("button", { name: "上移" }).click();
    await waitUntil(async () => (await names()).join() === "45天卡,洗剪吹十次卡", "45天卡 moved up");
  });

  await step("an item switched off marks its card types, and a card type is switched and deleted", async () => {
    await setItem("烫发", false);
    await assertText(row("洗剪吹十次卡").locator(".item-disabled"), "烫发（已停用）");
    await assertText(row("洗剪吹十次卡"), "需调整");
    await mp.screenshot({ path: shot("main-window-times-card-templates.png") });
    await setItem("烫发", true);
    await assertText(row("洗剪吹十次卡"), "可开卡");

    const toggle = row("洗剪吹十次卡").locator(".el-switch");
    await toggle.click();
    await waitUntil(async () => !(await toggle.getAttribute("class")).includes("is-checked"), "the card type is off");
    await toggle.click();
    await waitUntil(async () => (await toggle.getAttribute("class")).includes("is-checked"), "the card type is on again");

    await row("45天卡").getByRole("button", { name: "删除" }).click();
    await mp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
    await waitUntil(async () => (await names()).join() === "洗剪吹十次卡", "the card type is gone");
  });
}
