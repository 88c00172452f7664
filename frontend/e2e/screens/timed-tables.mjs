// The timed-service tables and billing templates: account 1 sets up the
// tables and the templates.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function timedTables(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  async function openFromMenu(label) {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "计时服务" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: label }).click();
  }
  async function confirmDelete() {
    await mp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
  }
  const namesOf = (table) => async () =>
    (await table.locator(".el-table__body tr td:nth-child(2)").allInnerTexts()).map((t) => t.trim());

  const tables = mp.locator(".timed-tables-table");
  const tableRow = (name) => tables.locator(".el-table__body tr", { hasText: name });
  const tableNames = namesOf(tables);

  async function createTable(name, remark = "") {
    await mp.getByRole("button", { name: "新增桌台" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增桌台" });
    await dialog.locator("input[name=name]").fill(name);
    await dialog.locator("input[name=remark]").fill(remark);
    await dialog.getByRole("button", { name: "保存" }).click();
    return dialog;
  }

  await step("account 1 sets up the tables, edits, reorders and deletes them", async () => {
    await openFromMenu("桌台管理");
    await assertText(tables, "还没有桌台");

    const blank = await createTable("   ");
    await assertText(mp.locator(".el-message--error"), "桌台名称不能为空");
    await blank.locator("input[name=name]").fill(" 1号桌 ");
    await blank.getByRole("button", { name: "保存" }).click();
    await blank.waitFor({ state: "hidden" });
    await (await createTable("2号桌", "靠窗")).waitFor({ state: "hidden" });
    await (await createTable("包间")).waitFor({ state: "hidden" });
    assert.deepEqual(await tableNames(), ["1号桌", "2号桌", "包间"]);
    await assertText(tableRow("2号桌"), "空闲");

    const twice = await createTable("2号桌");
    await assertText(mp.locator(".el-message--error"), "已存在同名桌台");
    await twice.getByRole("button", { name: "取消" }).click();
    await twice.waitFor({ state: "hidden" });

    await tableRow("包间").getByRole("button", { name: "编辑" }).click();
    const edit = mp.locator(".el-dialog", { hasText: "编辑桌台" });
    assert.equal(await edit.locator("input[name=name]").inputValue(), "包间");
    await edit.locator("input[name=name]").fill("VIP包间");
    await edit.locator("input[name=remark]").fill("带空调");
    await edit.getByRole("button", { name: "保存" }).click();
    await edit.waitFor({ state: "hidden" });
    await assertText(tableRow("VIP包间"), "带空调");

    await tableRow("VIP包间").getByRole("button", { name: "上移" }).click();
    await waitUntil(async () => (await tableNames()).join() === "1号桌,VIP包间,2号桌", "VIP包间 moved up");

    await (await createTable("临时桌")).waitFor({ state: "hidden" });
    await tableRow("临时桌").getByRole("button", { name: "删除" }).click();
    await confirmDelete();
    await waitUntil(async () => !(await tableNames()).includes("临时桌"), "the table is gone");
    await mp.screenshot({ path: shot("main-window-timed-tables.png") });
  });

  const templates = mp.locator(".timed-templates-table");
  const templateRow = (name) => templates.locator(".el-table__body tr", { hasText: name });
  const templateNames = namesOf(templates);

  await step("account 1 keeps the billing templates, with a default table", async () => {
    await openFromMenu("计费方案");
    await assertText(templates, "还没有计费方案");

    await mp.getByRole("button", { name: "新增方案" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增计费方案" });
    await dialog.locator("input[name=name]").fill("台球");
    await dialog.locator("input[name=initialFee]").fill("30.123");
    await dialog.getByRole("button", { name: "保存" }).click();
    await assertText(dialog.locator(".el-form-item__error"), "最多两位小数");
    await dialog.locator("input[name=initialFee]").fill("30");
    await dialog.locator("input[name=overtimePrice]").fill("20");
    await dialog.locator(".el-radio-button", { hasText: "不足一单位按一单位计" }).click();
    await dialog.locator(".timed-templates-table-select").click();
    await mp.locator(".el-select-dropdown__item:visible", { hasText: "1号桌" }).click();
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(templateRow("台球"), "30.00");
    await assertText(templateRow("台球"), "20.00 元/小时");
    await assertText(templateRow("台球"), "不足一单位按一单位计");
    await assertText(templateRow("台球"), "1号桌");

    await templateRow("台球").getByRole("button", { name: "编辑" }).click();
    const edit = mp.locator(".el-dialog", { hasText: "编辑计费方案" });
    assert.equal(await edit.locator("input[name=initialFee]").inputValue(), "30.00");
    await edit.locator("input[name=name]").fill("台球夜场");
    await edit.locator("input[name=overtimePrice]").fill("25.5");
    await edit.getByRole("button", { name: "保存" }).click();
    await edit.waitFor({ state: "hidden" });
    await assertText(templateRow("台球夜场"), "25.50 元/小时");

    await mp.getByRole("button", { name: "新增方案" }).click();
    const second = mp.locator(".el-dialog", { hasText: "新增计费方案" });
    await second.locator("input[name=name]").fill("棋牌");
    await second.getByRole("button", { name: "保存" }).click();
    await second.waitFor({ state: "hidden" });
    assert.deepEqual(await templateNames(), ["台球夜场", "棋牌"]);

    await templateRow("棋牌").getByRole("button", { name: "删除" }).click();
    await confirmDelete();
    await waitUntil(async () => (await templateNames()).join() === "台球夜场", "the template is gone");
    await mp.screenshot({ path: shot("main-window-timed-templates.png") });
  });
}
