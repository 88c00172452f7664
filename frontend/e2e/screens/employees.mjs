// The staff screens: the employee levels with their refusals, and the
// employees.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function employees(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  async function openFromMenu(label) {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "员工" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: label }).click();
  }
  async function confirmDelete() {
    await mp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
  }

  const levelTable = mp.locator(".employee-levels-table");
  const levelRow = (name) => levelTable.locator(".el-table__body tr", { hasText: name });

  await step("the levels start with the default one, which offers no delete", async () => {
    await openFromMenu("职级管理");
    await assertText(levelRow("普通员工"), "默认");
    assert.equal(await levelRow("普通员工").getByRole("button", { name: "删除" }).count(), 0, "no 删除 on the default level");
    const refusal = await mp.evaluate(async () => {
      const [first] = await window.tellam.call("EmployeeLevel", "List");
      return window.tellam.call("EmployeeLevel", "Delete", first.id).then(() => "", (e) => e.message);
    });
    assert.equal(refusal, "默认职级不可删除，可先改名或保留");

    await mp.getByRole("button", { name: "新增职级" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增职级" });
    await dialog.locator("input[name=name]").fill("   ");
    await dialog.getByRole("button", { name: "保存" }).click();
    await assertText(mp.locator(".el-message--error"), "职级名称不能为空");
    await dialog.locator("input[name=name]").fill("技师");
    await dialog.locator("textarea[name=desc]").fill("负责剪发");
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(levelRow("技师"), "负责剪发");
    assert.equal(await levelRow("技师").locator(".level-default").count(), 0, "only the first level is the default");
  });

  const table = mp.locator(".employees-table");
  const row = (name) => table.locator(".el-table__body tr", { hasText: name });
  const names = async () => (await table.locator(".el-table__body tr td:nth-child(2)").allInnerTexts()).map((t) => t.trim());

  async function create(name, level, phone = "") {
    await mp.getByRole("button", { name: "新增员工" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增员工" });
    await dialog.locator("input[name=name]").fill(name);
    if (level) {
      await dialog.locator(".employee-form-level").click();
      await mp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: level }).click();
    }
    await dialog.locator("input[name=phone]").fill(phone);
    await dialog.getByRole("button", { name: "保存" }).click();
    return dialog;
  }

  await step("account 1 adds two employees, searches, filters and switches them", async () => {
    await openFromMenu("员工管理");
    await assertText(table, "没有员工");
    const bad = await create("张三", "技师", "12345");
    await assertText(bad.locator(".el-form-item__error"), "手机号格式不正确");
    await bad.locator("input[name=phone]").fill("13800000001");
    await bad.getByRole("button", { name: "保存" }).click();
    await bad.waitFor({ state: "hidden" });
    // The form names the default level as the list does.
    await mp.getByRole("button", { name: "新增员工" }).click();
    const form = mp.locator(".el-dialog", { hasText: "新增员工" });
    await assertText(form.locator(".employee-form-level"), "普通员工（默认）");
    await form.locator(".employee-form-level").click();
    const options = await mp.locator(".el-select-dropdown:visible .el-select-dropdown__item").allInnerTexts();
    assert.ok(!options.includes("默认职级"), `one text for the default level: ${options}`);
    await mp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: "普通员工（默认）" }).click();
    await form.getByRole("button", { name: "取消" }).click();
    await form.waitFor({ state: "hidden" });
    await (await create("李四", "")).waitFor({ state: "hidden" });
    await assertText(row("张三"), "技师");
    await assertText(row("李四"), "普通员工");

    const search = mp.locator(".employees-search input");
    await search.fill("zs");
    await search.press("Enter");
    await waitUntil(async () => (await names()).join() === "张三", "zs finds 张三");
    await search.fill("");
    await search.press("Enter");
    await waitUntil(async () => (await names()).length === 2, "both again");

    await row("李四").locator(".el-switch").click();
    await assertText(mp.locator(".el-message--success"), "已设为离职");
    await mp.locator(".employees-status").getByText("在职").click();
    await waitUntil(async () => (await names()).join() === "张三", "only the working one");
    await mp.locator(".employees-status").getByText("全部").click();
    await waitUntil(async () => (await names()).length === 2, "both again");
    await row("李四").locator(".el-switch").click();
    await assertText(mp.locator(".el-message--success"), "已设为在职");
    await mp.screenshot({ path: shot("main-window-employees.png") });
  });

  await step("a level that an employee holds is refused with the count", async () => {
    await openFromMenu("职级管理");
    await levelRow("技师").getByRole("button", { name: "删除" }).click();
    await confirmDelete();
    await assertText(mp.locator(".el-message--error"), "该职级下还有员工，请先调整其职级（1 名）");
    await mp.screenshot({ path: shot("main-window-employee-levels.png") });
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
