// The commission statistics as a manager reads them once commissions are
// set: the summary page lists the employees paid, its net is
// what its rows add up to, a trade still waiting for a commission opens its
// window, the summary is saved as a workbook, and one employee's window
// saves its detail as a picture drawn in the page. The program's save
// dialogs are answered through the bridge's test aid.
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { assertText, waitUntil, windowTitled } from "../lib.mjs";

// A sale with its refund for 张三 at 10 %, a sale for 李四 at 5 元, and two
// sales nobody set a commission for.
export async function seed(shop) {
  await shop.account1();
  await shop.items();
  await shop.staff();
  await shop.salesCancelledAndRefunded();
  await shop.commissions();
}

const yuan = (fen) => (fen / 100).toFixed(2);
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export default async function commissionStats(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;
  const dir = mkdtempSync(join(tmpdir(), "tellam-e2e-commission-"));
  const dialogs = async (answers) => {
    const r = await fetch(`${program.url}/bridge/test/dialogs`, {
      method: "POST",
      headers: { Authorization: `Bearer ${program.token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ answers: answers ?? [] }),
    });
    assert.equal(r.status, 200, await r.clone().text());
    return r.json();
  };
  // The calls a page makes while `act` runs, for the methods named.
  const recordCalls = async (page, methods, act) => {
    const calls = [];
    const record = async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (methods.includes(body.method)) calls.push(body.args[0]);
      return route.continue();
    };
    await page.route("**/bridge/call", record);
    await act();
    await waitUntil(() => calls.length > 0, `the page called ${methods.join(", ")}`);
    await page.unroute("**/bridge/call", record);
    return calls;
  };

  let summary;
  await step("the commission statistics list the employees paid commissions", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "员工" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "提成汇总" }).click();
    summary = await mp.evaluate(() => window.tellam.call("CommissionStats", "Summary", {}));
    assert.equal(summary.netCommission, summary.positiveCommission - summary.reversalCommission);
    assert.equal(summary.employees.reduce((n, e) => n + e.netCommission, 0), summary.netCommission);
    assert.deepEqual(summary.coverage.map((c) => c.status), ["unset", "none", "set"]);
    const paid = summary.employees.filter((e) => e.hasData).map((e) => e.employeeName);
    for (const name of ["张三", "李四"]) assert.ok(paid.includes(name), `${name} among ${paid}`);
    await assertText(mp.locator("[data-testid=commission-stats-net]"), yuan(summary.netCommission));
    for (const name of ["张三", "李四"]) await assertText(mp.locator(".cs-employees"), name);
    await mp.screenshot({ path: shot("main-window-commission-stats.png") });
  });

  await step("a trade waiting for a commission opens its commission window", async () => {
    const rows = mp.locator(".cs-pending .el-table__body tr");
    await rows.first().waitFor();
    const [asked] = await recordCalls(mp, ["OpenCommissionWindow"], () => rows.first().click());
    const name = await windowTitled(s.program, `提成设置 · #${asked}`);
    await mp.evaluate((n) => window.tellam.call("Window", "CloseOpenWindow", { name: n }), name);
    // The filter narrows the list to trades someone is attributed to.
    const all = await mp.evaluate(() => window.tellam.call("CommissionStats", "PendingPage", {}));
    await mp.locator(".cs-only-attributed").click();
    const attributed = await mp.evaluate(() =>
      window.tellam.call("CommissionStats", "PendingPage", { onlyAttributed: true }),
    );
    assert.ok(attributed.total <= all.total);
    await assertText(mp.locator(".commission-stats .stats-foot"), `共 ${attributed.total} 笔`);
    await mp.locator(".cs-only-attributed").click();
  });

  await step("the summary is saved as a workbook where the dialog says", async () => {
    const path = join(dir, "summary");
    await dialogs([{ path }]);
    await mp.locator(".cs-export").click();
    await waitUntil(() => existsSync(`${path}.xlsx`), "the workbook was written");
    await assertText(mp.locator(".cs-exported"), `${path}.xlsx`);
    assert.equal(readFileSync(`${path}.xlsx`).subarray(0, 2).toString(), "PK");
    const asked = (await dialogs()).asked.at(-1);
    assert.equal(asked.title, "选择提成汇总表保存位置");
    assert.match(asked.fileName, /^提成汇总_\d{8}-\d{8}\.xlsx$/);
  });

  await step("an employee's window saves the detail as a PNG picture", async () => {
    const zhang = summary.employees.find((e) => e.employeeName === "张三");
    const row = mp.locator(".cs-employees .el-table__body tr", { hasText: "张三" });
    const [asked] = await recordCalls(mp, ["OpenEmployeeWindow"], () => row.first().click());
    assert.equal(asked.employeeId, zhang.employeeId);
    const name = await windowTitled(s.program, `员工提成明细 · #${zhang.employeeId} 张三`);
    const route = `/employee-commission/${zhang.employeeId}?startDate=${asked.startDate}&endDate=${asked.endDate}`;
    const w = await s.open(name, route, { width: 900, height: 720 });
    const wp = w.page;
    await assertText(wp.locator(".ec-net"), yuan(zhang.netCommission));
    await assertText(wp.locator(".ec-total"), `共 ${zhang.tradeCount} 笔`);
    await wp.locator(".ec-view").getByText("最新 500 笔").click();
    await assertText(wp.locator(".ec-view .is-active"), "最新 500 笔");
    await assertText(wp.locator(".ec-trades"), "退款");
    await wp.screenshot({ path: shot("employee-commission.png") });

    const path = join(dir, "zhang");
    await dialogs([{ path }]);
    await wp.locator(".ec-export").click();
    await waitUntil(() => existsSync(`${path}.png`), "the picture was written");
    await assertText(wp.locator(".ec-exported"), `${path}.png`);
    const bytes = readFileSync(`${path}.png`);
    assert.ok(bytes.length > 1000, `a picture of ${bytes.length} bytes`);
    assert.deepEqual(bytes.subarray(0, 8), PNG);
    copyFileSync(`${path}.png`, shot("employee-commission-picture.png"));
    const dialog = (await dialogs()).asked.at(-1);
    assert.equal(dialog.title, "选择提成明细图片保存位置");
    assert.equal(
      dialog.fileName,
      `提成明细_员工${zhang.employeeId}_${asked.startDate.replaceAll("-", "")}-${asked.endDate.replaceAll("-", "")}.png`,
    );
    await wp.close();
    s.forget(wp);
    await mp.evaluate(() => (location.hash = "#/"));
    rmSync(dir, { recursive: true, force: true });
  });
}
