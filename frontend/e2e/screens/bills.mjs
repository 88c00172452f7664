// The bills page: walk-in bills made through the bridge; a bill's detail
// window opened from its row; one bill cancelled in
// its detail window (the page follows) and deleted, another refunded from
// the page.
import assert from "node:assert/strict";
import { assertText, programWindows, waitUntil, windowTitled } from "../lib.mjs";

// As the cashier: the catalogue's items are on sale.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
  await shop.items();
  await shop.logInCashier();
}

export default async function bills(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  const table = mp.locator(".bills-table");
  const row = (id) =>
    table.locator(".el-table__body tr").filter({ has: mp.locator("td:first-child", { hasText: new RegExp(`^\\s*${id}\\s*$`) }) });
  const rowCount = () => table.locator(".el-table__body tr").count();
  let ids = [];

  await step("three walk-in sales are checked out through the bridge", async () => {
    ids = await mp.evaluate(async () => {
      const items = (await window.tellam.call("ConsumeItem", "List", { enabled: true })).list;
      const out = [];
      for (const [i, channel] of ["wechat", "cash", "alipay"].entries()) {
        const cart = { memberId: 0, items: [{ itemId: items[i % items.length].id, quantity: i + 1 }] };
        const priced = await window.tellam.call("Bill", "Calculate", cart);
        const bill = await window.tellam.call("Bill", "Checkout", { ...cart, cashPay: priced.paidAmount, payChannel: channel });
        out.push(bill.id);
      }
      // What the page tells the other windows after each change.
      window.__billChanged = [];
      window.tellam.on("bill-changed", (e) => window.__billChanged.push(e.data));
      return out;
    });
    assert.equal(ids.length, 3);
  });

  const openWindows = () => mp.evaluate(() => window.tellam.call("Window", "ListOpenWindows"));
  // The detail window the row's button asks the program for, shown in a tab.
  const openDetail = async (id) => {
    const title = `账单详情 · #${id}`;
    await row(id).getByRole("button", { name: "详情" }).click();
    const name = await windowTitled(s.program, title);
    return s.open(name, `/bill-detail/${id}`, { width: 800, height: 700 });
  };
  const closeDetail = async (w, id) => {
    await w.page.locator(".bd-actions").getByRole("button", { name: "关闭" }).click();
    await waitUntil(() => w.ops.includes("close"), "the window closed itself");
    await waitUntil(
      async () => !((await openWindows()) ?? []).some((o) => o.title === `账单详情 · #${id}`),
      "the bill's window left the open-windows list",
    );
    await w.page.close();
    s.forget(w.page);
  };

  await step("the bills page lists them, newest first, and a row opens the bill's window with its lines", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "流水" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "消费账单" }).click();
    await assertText(mp.locator(".bills-foot"), "共 3 笔账单");
    await assertText(row(ids[0]), "散客");
    await assertText(row(ids[0]), "微信");
    assert.equal(
      await row(ids[0]).locator(`[data-context-menu="bill-row-menu"][data-context-menu-data="${ids[0]}"]`).count(),
      2,
      "the id and the customer carry the row menu",
    );
    const w = await openDetail(ids[2]);
    // Asked again, the open window is brought up rather than a second one made.
    await mp.evaluate((id) => window.tellam.call("Bill", "OpenDetailWindow", id), ids[2]);
    assert.equal((await programWindows(s.program)).filter((o) => o.title === `账单详情 · #${ids[2]}`).length, 1);
    const dp = w.page;
    await assertText(dp.locator(".bd-figures"), "支付宝");
    await assertText(dp.locator(".bd-figures"), "正常");
    assert.equal(await dp.locator(".bd-lines .el-table__body tr").count(), 1);
    await assertText(dp.locator(".bd-lines"), "3");
    await dp.screenshot({ path: shot("bill-detail.png") });
    await closeDetail(w, ids[2]);
  });

  await step("a bill is cancelled in its window, the page follows, and it is then deleted", async () => {
    const w = await openDetail(ids[0]);
    const dp = w.page;
    await dp.locator(".bd-actions").getByRole("button", { name: "撤销" }).click();
    const dialog = dp.locator(".bill-cancel");
    await dialog.locator("textarea[name=remark]").fill("顾客不要了");
    await dialog.getByRole("button", { name: "确认撤销" }).click();
    await assertText(dp.locator(".el-message--success"), "账单已撤销");
    await assertText(dp.locator(".bd-figures"), "已撤销");
    await assertText(dp.locator(".bd-figures"), "顾客不要了");
    assert.equal(await dp.locator(".bd-actions").getByRole("button", { name: "撤销" }).count(), 0);
    // The main page hears "bill-changed" from the other window and reloads.
    await assertText(row(ids[0]), "已撤销");
    await dp.screenshot({ path: shot("bill-detail-cancelled.png") });
    await closeDetail(w, ids[0]);

    await row(ids[0]).getByRole("button", { name: "删除" }).click();
    await mp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
    await assertText(mp.locator(".el-message--success"), "账单已删除");
    await waitUntil(async () => (await rowCount()) === 2, "the deleted bill leaves the list");
    await assertText(mp.locator(".bills-foot"), "共 2 笔账单");
  });

  await step("a refund is typed in yuan within the limits shown, and the service's refusal is shown", async () => {
    await row(ids[1]).getByRole("button", { name: "退款" }).click();
    const dialog = mp.locator(".bill-refund");
    const limit = await dialog.locator(".bill-refund-limit").nth(1).innerText();
    const most = /最多 ([\d.]+) 元/.exec(limit)?.[1];
    assert.ok(most, `the cash limit is shown: ${limit}`);
    const cash = dialog.locator("input[name=refundCash]");
    await cash.fill("1.234");
    await dialog.getByRole("button", { name: "确认退款" }).click();
    await assertText(dialog.locator(".el-form-item__error"), "请输入正确的金额");
    await cash.fill((Number(most) + 1).toFixed(2));
    await dialog.getByRole("button", { name: "确认退款" }).click();
    await assertText(mp.locator(".el-message--error"), "现金退款金额不能超过本单现金支付金额");
    await cash.fill("0.5");
    await dialog.getByRole("button", { name: "确认退款" }).click();
    await assertText(mp.locator(".el-message--success"), "退款已完成");
    await assertText(row(ids[1]), "已退款");
    assert.equal(await row(ids[1]).getByRole("button", { name: "撤销" }).count(), 0, "a refunded bill is final");
  });

  await step("the status filter finds the refunded bill, and every change was announced", async () => {
    await mp.locator(".bills-status").click();
    await mp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: "已退款" }).click();
    await waitUntil(async () => (await rowCount()) === 1, "only the refunded bill");
    await assertText(row(ids[1]), "已退款");
    await mp.screenshot({ path: shot("main-window-bills.png") });
    await waitUntil(
      async () => (await mp.evaluate(() => window.__billChanged.length)) === 3,
      "bill-changed after the cancel, the delete and the refund",
    );
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
