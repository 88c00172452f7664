// The member workbooks from the members page: a cashier without the contact
// permission exports masked phones, account 1 full ones; the template is
// saved; a workbook with good and bad rows is imported and the result
// dialog lists each failure and where the report went. The program's file
// dialogs are answered through the bridge's test aid.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { assertText, logInAs as logIn, waitUntil } from "../lib.mjs";
import { readZipEntry, writeXlsx } from "../xlsx.mjs";

// As the cashier: the member 小明, whose phone the cashier may not see.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
  await shop.member("小明", "13900001111");
  await shop.logInCashier();
}

export default async function memberWorkbooks(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;
  const dir = mkdtempSync(join(tmpdir(), "tellam-e2e-workbooks-"));
  const dialogs = async (answers) => {
    const r = await fetch(`${program.url}/bridge/test/dialogs`, {
      method: "POST",
      headers: { Authorization: `Bearer ${program.token}`, "Content-Type": "application/json" },
      body: JSON.stringify(answers ? { answers } : { answers: [] }),
    });
    assert.equal(r.status, 200, await r.clone().text());
    return r.json();
  };
  const logInAs = (username, password, shown) => logIn(s, username, password, shown);
  const openMembers = async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "会员" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "会员管理" }).click();
    await mp.locator(".members-table").waitFor();
  };
  const note = (text) => assertText(mp.locator(".el-message"), text);
  // Clicks and waits for the file to appear where the dialog answered.
  const exportTo = async (name) => {
    const path = join(dir, name);
    await dialogs([{ path }]);
    await mp.locator(".members-export").click();
    await waitUntil(() => existsSync(path), `the export at ${path}`);
    await note("已导出");
    return path;
  };

  await step("a cashier's export shows the phones masked", async () => {
    await openMembers();
    const path = await exportTo("cashier.xlsx");
    const sheet = readZipEntry(path, "xl/worksheets/sheet1.xml");
    assert.ok(sheet.includes("139****1111"), "masked phone in the cashier's export");
    assert.ok(!sheet.includes("13900001111"), "no full phone in the cashier's export");
    for (const header of ["会员编号", "手机号", "余额（元）", "备注"]) assert.ok(sheet.includes(header), header);
    const asked = (await dialogs()).asked.at(-1);
    assert.equal(asked.kind, "save");
    assert.equal(asked.title, "选择会员导出文件保存位置");
    assert.match(asked.fileName, /^会员导出_\d{8}_\d{6}\.xlsx$/);
    assert.deepEqual(asked.filters, [{ name: "Excel 工作簿", patterns: ["*.xlsx"] }]);
  });

  await step("account 1 exports full phones and saves the import template", async () => {
    await logInAs("admin", "Counter2024", "管理员");
    await openMembers();
    const path = await exportTo("admin.xlsx");
    assert.ok(readZipEntry(path, "xl/worksheets/sheet1.xml").includes("13900001111"));

    const template = join(dir, "template");
    await dialogs([{ path: template }]);
    await mp.locator(".members-template").click();
    await note("导入模板已保存");
    const book = readZipEntry(`${template}.xlsx`, "xl/workbook.xml");
    assert.ok(book.indexOf("会员导入") < book.indexOf("填写说明"), book);
  });

  await step("an import with good and bad rows lists each failure and keeps the report", async () => {
    const input = join(dir, "import.xlsx");
    const report = join(dir, "report.xlsx");
    writeXlsx(input, [
      ["昵称", "手机号", "性别", "生日", "会员等级", "备注", "积分"],
      ["导入甲", 13900005551, "男", { date: 32874 }, "", "老客户"],
      ["导入乙", "13900005552", "Male"],
      ["导入丙", "13900001111"],
      [],
      ["不读", "13900005553"],
    ]);
    await dialogs([{ path: input }, { path: report }]);
    await mp.locator(".members-import").click();
    const result = mp.locator(".members-import-result");
    await assertText(result.locator(".import-counts"), "共 3 行，成功 1 行，失败 2 行");
    await assertText(result.locator(".import-failures"), "性别须填写“男/女/保密”或留空");
    await assertText(result.locator(".import-failures"), "该手机号已存在会员档案");
    await assertText(result.locator(".import-failures"), "13900005552");
    await assertText(result.locator(".import-report"), `结果报告已保存到 ${report}`);
    await mp.screenshot({ path: shot("members-import-result.png") });
    await result.locator(".import-close").click();
    await waitUntil(async () => !(await result.isVisible()), "the result dialog closed");
    // The list reloaded with the one good row, birthday and all.
    await assertText(mp.locator(".members-table"), "导入甲");
    const created = await mp.evaluate(() => window.tellam.call("Member", "List", { keyword: "13900005551" }));
    assert.equal(created.total, 1);
    assert.equal(created.list[0].birthday, "1990-01-01");
    const unread = await mp.evaluate(() => window.tellam.call("Member", "List", { keyword: "13900005553" }));
    assert.equal(unread.total, 0, "rows after the blank row are not read");
    assert.ok(readZipEntry(report, "xl/workbook.xml").includes("导入结果"));
  });

  await step("a cancelled import changes nothing and the cashier is back", async () => {
    await dialogs([{ cancel: true }]);
    await mp.locator(".members-import").click();
    await waitUntil(async () => (await dialogs()).queued === 0, "the open dialog was answered");
    assert.equal(await mp.locator(".members-import-result").isVisible(), false);
    await logInAs("cashier1", "cash-123", "cashier1");
    rmSync(dir, { recursive: true, force: true });
  });
}
