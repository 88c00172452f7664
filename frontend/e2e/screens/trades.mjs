// The trade records: the ledger rows of three walk-in sales, a cancel and a
// refund, narrowed by type and by channel, and a
// trade's detail window opened by the program and closed by its own button.
import assert from "node:assert/strict";
import { assertText, programWindows, waitUntil, windowTitled } from "../lib.mjs";

// As the cashier: three walk-in sales, one cancelled and one refunded.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
  await shop.items();
  await shop.salesCancelledAndRefunded();
  await shop.logInCashier();
}

export default async function trades(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  const table = mp.locator(".trades-table");
  const bodyRows = table.locator(".el-table__body tr");
  const row = (id) =>
    table.locator(".el-table__body tr").filter({ has: mp.locator("td:first-child", { hasText: new RegExp(`^\\s*${id}\\s*$`) }) });
  const choose = async (select, label) => {
    await mp.locator(select).click();
    await mp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: label }).first().click();
  };
  const listedIDs = async () =>
    (await table.locator(".el-table__body tr td:first-child").allInnerTexts()).map((t) => Number(t.trim()));
  let all = [];

  await step("the trade records list every movement of money, newest first", async () => {
    all = await mp.evaluate(async () => (await window.tellam.call("Trade", "List", { pageSize: 100 })).list);
    assert.deepEqual(
      all.map((t) => t.type).sort(),
      ["consume", "consume", "consume", "consume_cancel", "refund"],
      "three sales, a cancel and a refund",
    );
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "流水" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "交易记录" }).click();
    await assertText(mp.locator(".trades-foot"), `共 ${all.length} 笔交易`);
    await waitUntil(async () => (await bodyRows.count()) === all.length, "every trade is listed");
    assert.deepEqual(await listedIDs(), all.map((t) => t.id));
    const refund = all.find((t) => t.type === "refund");
    await assertText(row(refund.id), "退款");
    await assertText(row(refund.id), "散客");
    await assertText(row(refund.id), `账单 #${refund.billId}`);
    await mp.screenshot({ path: shot("main-window-trades.png") });
  });

  await step("the type and channel filters narrow the list, alone and together", async () => {
    const want = (pick) => all.filter(pick).map((t) => t.id);
    const shows = async (ids, what) => {
      await waitUntil(async () => JSON.stringify(await listedIDs()) === JSON.stringify(ids), what);
      await assertText(mp.locator(".trades-foot"), `共 ${ids.length} 笔交易`);
    };
    await choose(".trades-type", "撤单");
    await shows(want((t) => t.type === "consume_cancel"), "only the cancel");
    await choose(".trades-type", "全部类型");
    await choose(".trades-channel", "微信");
    const wechat = want((t) => t.payChannel === "wechat");
    assert.equal(wechat.length, 2, "the wechat sale and its cancel");
    await shows(wechat, "the wechat trades");
    await choose(".trades-type", "消费");
    await shows(want((t) => t.payChannel === "wechat" && t.type === "consume"), "the wechat sale alone");
    await choose(".trades-type", "全部类型");
    await choose(".trades-channel", "全部收款方式");
    await shows(all.map((t) => t.id), "every trade again");
  });

  await step("a trade's details open in a window of their own and close by its button", async () => {
    const refund = all.find((t) => t.type === "refund");
    const title = `交易详情 · #${refund.id}`;
    const openWindows = () => mp.evaluate(() => window.tellam.call("Window", "ListOpenWindows"));
    await row(refund.id).getByRole("button", { name: "详情" }).click();
    const name = await windowTitled(s.program, title);
    // Asked again, the open window is brought up rather than a second one made.
    await mp.evaluate((id) => window.tellam.call("Trade", "OpenDetailWindow", id), refund.id);
    assert.equal((await programWindows(s.program)).filter((w) => w.title === title).length, 1);

    const detail = await s.open(name, `/trade-detail/${refund.id}`, { width: 720, height: 700 });
    const dp = detail.page;
    await assertText(dp.locator(".td-figures"), "退款");
    await assertText(dp.locator(".td-figures"), "散客");
    await assertText(dp.locator(".td-figures"), `账单 #${refund.billId}`);
    assert.equal(await dp.locator(".td-commission").count(), 0, "a sale without commission shows none");
    await dp.screenshot({ path: shot("trade-detail.png") });
    await dp.locator(".td-actions").getByRole("button", { name: "关闭" }).click();
    await waitUntil(() => detail.ops.includes("close"), "the window closed itself");
    await waitUntil(
      async () => !((await openWindows()) ?? []).some((w) => w.title === title),
      "the trade's window left the open-windows list",
    );
    await dp.close();
    s.forget(dp);
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
