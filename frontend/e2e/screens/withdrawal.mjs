// Withdrawals: a new member (made through the bridge, balance 0) is paid
// out in the withdrawal window, after the window has refused what cannot
// be, a deduction of one fen beyond the balance among them; the records
// page lists it and its detail window shows it.
import assert from "node:assert/strict";
import { assertText, waitUntil, windowTitled } from "../lib.mjs";

// As the cashier: the member is made by the steps.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
  await shop.logInCashier();
}

export default async function withdrawal(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let memberId = 0;
  let win;

  await step("a member is made through the bridge", async () => {
    memberId = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      const m = await window.tellam.call("Member", "Create", { nickname: "提现会员", phone: "13700001234", levelId: level.id });
      window.__withdrawalSaved = 0;
      window.tellam.on("withdrawal-saved", () => (window.__withdrawalSaved += 1));
      return m.id;
    });
    assert.ok(memberId > 0);
  });

  await step("the withdrawal window refuses bad amounts at their fields and a deduction beyond the balance", async () => {
    win = await s.open("w-withdrawal", `/withdrawal?memberId=${memberId}`, { width: 520, height: 480 });
    const wp = win.page;
    const field = (name) => wp.locator(".el-form-item", { has: wp.locator(`[name=${name}]`) });
    await assertText(wp.locator(".withdrawal-member"), "提现会员");
    await assertText(wp.locator(".withdrawal-member"), "余额 ¥0.00");
    await waitUntil(async () => !(await wp.evaluate(() => location.hash)).includes("?"), "the member left the address");

    await wp.locator("input[name=deductAmt]").fill("1.234");
    await wp.getByRole("button", { name: "确认提现" }).click();
    await assertText(field("deductAmt").locator(".el-form-item__error"), "请输入正确的金额");

    await wp.locator("input[name=deductAmt]").fill("");
    await wp.getByRole("button", { name: "确认提现" }).click();
    await assertText(field("deductAmt").locator(".el-form-item__error"), "扣除余额与现金返还不能同时为 0");

    await wp.locator("input[name=cashAmt]").fill("5");
    await wp.getByRole("button", { name: "确认提现" }).click();
    await assertText(field("remark").locator(".el-form-item__error"), "扣除余额为 0 时备注为必填");

    await wp.locator("input[name=cashAmt]").fill("");
    await wp.locator("input[name=deductAmt]").fill("0.01");
    await wp.getByRole("button", { name: "确认提现" }).click();
    await assertText(wp.locator(".el-message--error"), "会员余额不足以完成提现");
  });

  await step("a pay-out by WeChat with its reason goes through and leaves the balance", async () => {
    const wp = win.page;
    await wp.locator("input[name=deductAmt]").fill("");
    await wp.locator("input[name=cashAmt]").fill("30");
    await wp.locator(".withdrawal-channel").click();
    await wp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: "微信" }).click();
    await wp.locator("textarea[name=remark]").fill("会员退卡");
    await wp.getByRole("button", { name: "确认提现" }).click();
    await assertText(wp.locator(".el-message--success"), "提现已完成");
    await assertText(wp.locator(".withdrawal-member"), "余额 ¥0.00");
    await wp.screenshot({ path: shot("withdrawal-window.png") });
    await waitUntil(async () => (await mp.evaluate(() => window.__withdrawalSaved)) === 1, "withdrawal-saved reached the main window");
    await wp.close();
    s.forget(wp);
  });

  await step("the records page lists the withdrawal and opens its detail window", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "流水" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "提现记录" }).click();
    const row = mp.locator(".withdrawals-table .el-table__body tr").first();
    await assertText(row, "提现会员");
    await assertText(row, "30.00");
    await assertText(row, "微信");
    await assertText(row, "0.00 → 0.00");
    await assertText(mp.locator(".withdrawals-foot"), "共 1 笔提现");
    await mp.screenshot({ path: shot("main-window-withdrawals.png") });

    const id = await mp.evaluate(async () => (await window.tellam.call("Withdrawal", "List", {})).list[0].id);
    await row.getByRole("button", { name: "详情" }).click();
    await windowTitled(s.program, `提现详情 · #${id}`);
    const detail = await s.open("w-withdrawal-detail", `/withdrawal-detail/${id}`, { width: 720, height: 640 });
    const dp = detail.page;
    await assertText(dp.locator(".withdrawal-detail"), "会员退卡");
    await assertText(dp.locator(".withdrawal-detail"), "¥0.00 → ¥0.00");
    await assertText(dp.locator(".withdrawal-detail"), "微信");
    await dp.screenshot({ path: shot("withdrawal-detail.png") });
    await dp.getByRole("main").getByRole("button", { name: "关闭" }).click();
    await waitUntil(() => detail.ops.includes("close"), "the detail window closed itself");
    await dp.close();
    s.forget(dp);
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
