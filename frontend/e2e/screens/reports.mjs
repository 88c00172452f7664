// The home figures and the two statistics screens: the day's takings on the
// dashboard are the cash statistics' takings over the default 30 days (the
// scenario's money all moved today), the balance statistics reconcile, and a
// range over 366 days is refused on the screen.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

// Money moved today: a member's cash recharge and walk-in sales, one
// cancelled and one partly refunded.
export async function seed(shop) {
  await shop.account1();
  await shop.items();
  await shop.member("报表会员", "13900008888", 20000);
  await shop.salesCancelledAndRefunded();
}

const yuan = (fen) => (fen / 100).toFixed(2);

export default async function reports(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const go = async (group, label) => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: group }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: label }).click();
  };
  let todayNet = 0;

  await step("the dashboard shows the day's takings by channel and the recent movements", async () => {
    const summary = await mp.evaluate(() => window.tellam.call("Dashboard", "Summary"));
    todayNet = summary.cashByChannel.reduce((n, c) => n + c.cashDelta, 0);
    assert.deepEqual(
      summary.cashByChannel.slice(0, 4).map((c) => c.payChannel),
      ["cash", "wechat", "alipay", "bank"],
    );
    assert.equal(summary.trend.length, 7);
    assert.notEqual(todayNet, 0, "the scenario took money today");
    await go("系统", "工作台");
    await assertText(mp.locator("[data-testid=dashboard-today-cash]"), yuan(todayNet));
    await assertText(mp.locator("[data-testid=dashboard-member-total]"), String(summary.memberTotal));
    assert.equal(await mp.locator(".dash-feed").count(), summary.recent.length);
    assert.equal(await mp.locator(".dashboard a[href*='stats']").count(), 0, "no way into the statistics");
    await mp.screenshot({ path: shot("main-window-dashboard.png") });
  });

  await step("the cash statistics show the same takings and refuse a range over 366 days", async () => {
    await go("统计", "收支统计");
    const summary = await mp.evaluate(() => window.tellam.call("CashStats", "Summary", {}));
    assert.equal(summary.income - summary.expense, todayNet, "the dashboard's day is the statistics' net");
    await assertText(mp.locator("[data-testid=cash-stats-income]"), yuan(summary.income));
    await waitUntil(async () => (await mp.locator(".cash-members .el-table__body tr").count()) > 0, "members listed");
    await mp.screenshot({ path: shot("main-window-cash-stats.png") });

    // The picker writes its own text into the fields as it opens: type only
    // once it is open, or the typed start date is overwritten.
    const inputs = mp.locator(".cash-stats .stats-days input");
    await inputs.nth(0).click();
    await mp.locator(".el-date-range-picker").first().waitFor({ state: "visible" });
    await inputs.nth(0).fill("2024-01-01");
    await inputs.nth(1).fill("2025-02-04");
    await inputs.nth(1).press("Enter");
    await assertText(mp.locator(".cash-stats .stats-refused"), "统计范围最长 366 天");
  });

  await step("the balance statistics reconcile with the members' balances", async () => {
    await go("统计", "余额统计");
    const summary = await mp.evaluate(() => window.tellam.call("BalanceStats", "Summary", {}));
    assert.equal(summary.closingBalance - summary.openingBalance, summary.netChange);
    assert.equal(summary.balanceBuckets.length, 6);
    await assertText(mp.locator("[data-testid=balance-stats-closing]"), yuan(summary.closingBalance));
    assert.equal(await mp.locator(".stats-unreconciled").count(), summary.reconciled ? 0 : 1);
    await mp.screenshot({ path: shot("main-window-balance-stats.png") });
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
