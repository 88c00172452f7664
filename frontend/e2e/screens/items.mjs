// The consume item catalogue: account 1 builds the items and edits them.
import assert from "node:assert/strict";
import { callTool, connectorEnv } from "../connector.mjs";
import { assertText, waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.account1();

// The AI connector's step opens the new-item form through it.
export const env = connectorEnv;

export default async function items(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const table = mp.locator(".items-table");
  const row = (name) => table.locator(".el-table__body tr", { hasText: name });
  const names = async () => (await table.locator(".el-table__body tr td:nth-child(2)").allInnerTexts()).map((t) => t.trim());

  async function create(name, normal, member = "") {
    await mp.getByRole("button", { name: "新增项目" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增消费项目" });
    await dialog.locator("input[name=name]").fill(name);
    await dialog.locator("input[name=normalPrice]").fill(normal);
    await dialog.locator("input[name=memberPrice]").fill(member);
    await dialog.getByRole("button", { name: "保存" }).click();
    return dialog;
  }

  await step("account 1 fills the catalogue, prices typed in yuan", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "系统" }).hover();
    await mp.locator(".el-menu--popup .el-menu-item", { hasText: "消费项目" }).click();
    await assertText(mp.locator(".items-table"), "还没有消费项目");

    const blank = await create("   ", "38");
    await assertText(blank.locator(".el-form-item__error"), "名称为必填字段");
    await blank.locator("input[name=name]").fill("洗剪吹");
    await blank.locator("input[name=normalPrice]").fill("38.123");
    await blank.getByRole("button", { name: "保存" }).click();
    await assertText(blank.locator(".el-form-item__error"), "最多两位小数");
    await blank.locator("input[name=normalPrice]").fill("38");
    await blank.getByRole("button", { name: "保存" }).click();
    await blank.waitFor({ state: "hidden" });

    await (await create("烫发", "120", "99.5")).waitFor({ state: "hidden" });
    await (await create("染发", "0.3")).waitFor({ state: "hidden" });
    await assertText(row("烫发"), "99.50");
    await assertText(row("染发"), "0.30");
    assert.deepEqual(await names(), ["洗剪吹", "烫发", "染发"]);

    const twice = await create("烫发", "1");
    await assertText(mp.locator(".el-message--error"), "已存在同名消费项目");
    await twice.getByRole("button", { name: "取消" }).click();
    await twice.waitFor({ state: "hidden" });
  });

  await step("the catalogue is edited, switched, reordered and pruned", async () => {
    await row("洗剪吹").getByRole("button", { name: "编辑" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "编辑消费项目" });
    assert.equal(await dialog.locator("input[name=normalPrice]").inputValue(), "38.00");
    await dialog.locator("input[name=normalPrice]").fill("40.5");
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(row("洗剪吹"), "40.50");

    await row("染发").getByRole("button", { name: "上移" }).click();
    await waitUntil(async () => (await names()).join() === "洗剪吹,染发,烫发", "染发 moved up");

    await row("染发").locator(".el-switch").click();
    await waitUntil(async () => !(await row("染发").locator(".el-switch").getAttribute("class")).includes("is-checked"), "染发 off");
    await mp.locator(".el-radio-button", { hasText: "已启用" }).click();
    await waitUntil(async () => (await names()).join() === "洗剪吹,烫发", "only enabled items shown");
    await mp.locator(".el-radio-button", { hasText: "全部" }).click();
    await waitUntil(async () => (await names()).length === 3, "every item shown again");

    await (await create("临时项目", "1")).waitFor({ state: "hidden" });
    await row("临时项目").getByRole("button", { name: "删除" }).click();
    await mp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
    await waitUntil(async () => !(await names()).includes("临时项目"), "the item is gone");
    await mp.screenshot({ path: shot("main-window-items.png") });
  });

  await step("the AI connector sends the main window from another page to a filled-in new-item form", async () => {
    const opened = async (args) => {
      const r = await callTool(s.env, "open_main_page", args);
      assert.equal(r.isError, false, JSON.stringify(r));
      return r.structuredContent;
    };
    assert.equal((await opened({ page: "dashboard" })).window, "工作台");
    await waitUntil(() => mp.url().endsWith("#/dashboard"), "the dashboard shown");

    const ask = { page: "items", action: "create", name: "洗 剪", normalPriceCents: 3800, colorKey: "red", remark: "AI 建议" };
    assert.equal((await opened(ask)).window, "新增消费项目");
    const dialog = mp.locator(".el-dialog", { hasText: "新增消费项目" });
    await dialog.waitFor();
    const value = (name) => dialog.locator(`input[name=${name}]`).inputValue();
    assert.equal(await value("name"), "洗 剪");
    assert.equal(await value("normalPrice"), "38.00");
    assert.equal(await value("memberPrice"), "");
    assert.equal(await value("colorKey"), "red");
    assert.equal(await value("remark"), "AI 建议");
    // Nothing is saved until the operator saves.
    assert.equal(await row("洗 剪").count(), 0);
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(row("洗 剪"), "38.00");
  });
}
