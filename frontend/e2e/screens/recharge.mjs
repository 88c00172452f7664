// The recharge screens: a pack recharge of a member from the recharge
// window, its result, then its cancel from the recharge records (a second
// cancel is refused) and the detail window of the cancelled recharge.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

// As the cashier: the pack 充100送10 is offered.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
  await shop.packs();
  await shop.logInCashier();
}

export default async function recharge(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let memberId = 0;
  let rechargeId = 0;

  await step("a member is made through the bridge", async () => {
    ({ memberId } = await mp.evaluate(async () => {
      const levels = await window.tellam.call("MemberLevel", "List");
      const m = await window.tellam.call("Member", "Create", {
        nickname: "充值测试",
        phone: "13912340001",
        wechatId: "wx_recharge",
        levelId: levels[0].id,
      });
      // What the recharge window tells the other windows.
      window.__rechargeSaved = [];
      window.tellam.on("recharge-saved", (e) => window.__rechargeSaved.push(e.data));
      return { memberId: m.id };
    }));
    assert.ok(memberId > 0);
  });

  await step("the recharge window recharges the member with a pack and shows the result", async () => {
    const w = await s.open("w-recharge", `/recharge?memberId=${memberId}`, { width: 1080, height: 700 });
    const rp = w.page;
    await assertText(rp.locator(".rw-member-card"), "充值测试");
    await assertText(rp.locator(".rw-member-card"), "¥0.00");
    // A refused amount stays marked only until the amount is typed again.
    const amountItem = rp.locator(".el-form-item", { has: rp.locator("input[name=rechargeAmt]") });
    await rp.locator(".rw-submit").click();
    await assertText(amountItem.locator(".el-form-item__error"), "请输入充值金额，最多两位小数");
    await rp.locator("input[name=rechargeAmt]").fill("50");
    await amountItem.locator(".el-form-item__error").waitFor({ state: "detached" });
    await rp.locator("input[name=rechargeAmt]").fill("");
    await rp.locator(".rw-pack", { hasText: "充100送10" }).click();
    await rp.locator(".rw-channel").getByText("微信").click();
    await rp.locator("input[name=remark]").fill("开业活动");
    await rp.screenshot({ path: shot("recharge-window.png") });
    await rp.locator(".rw-submit").click();
    await assertText(rp.locator(".rw-result"), "充值成功");
    await assertText(rp.locator(".rw-result-balance"), "当前余额 ¥110.00");
    await assertText(rp.locator(".rw-result-points"), "本次获得积分");
    await assertText(rp.locator(".rw-member-card"), "¥110.00");
    await rp.screenshot({ path: shot("recharge-window-result.png") });
    await waitUntil(
      async () => (await mp.evaluate(() => window.__rechargeSaved.length)) === 1,
      "recharge-saved after the recharge",
    );
    rechargeId = await mp.evaluate(async (id) => {
      const r = await window.tellam.call("Recharge", "List", { memberId: id });
      return r.list[0].id;
    }, memberId);
    await rp.close();
    s.forget(rp);
  });

  await step("the member's detail window shows the new balance, the points and the recharge", async () => {
    const w = await s.open("w-member-detail-recharged", `/member-detail/${memberId}`, { width: 900, height: 700 });
    const dp = w.page;
    await assertText(dp.locator(".md-balance"), "¥110.00");
    // One point per whole yuan paid; the gift earns none.
    await assertText(dp.locator(".md-points"), "100");
    await assertText(dp.locator(".md-tab-recharges"), "充值记录 1");
    await dp.screenshot({ path: shot("member-detail-recharged.png") });
    await dp.close();
    s.forget(dp);
  });

  const table = mp.locator(".recharges-table");
  const row = () =>
    table
      .locator(".el-table__body tr")
      .filter({ has: mp.locator("td:first-child", { hasText: new RegExp(`^\\s*${rechargeId}\\s*$`) }) });

  await step("the recharge records list it and cancel it with a reason", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "流水" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "充值记录" }).click();
    await assertText(row(), "充值测试");
    await assertText(row(), "微信");
    await assertText(row(), "充100送10");
    await row().getByRole("button", { name: "撤销" }).click();
    const dialog = mp.locator(".recharge-cancel");
    await dialog.locator("textarea[name=remark]").fill("顾客要求退款");
    await dialog.getByRole("button", { name: "确认撤销" }).click();
    await assertText(mp.locator(".el-message--success"), "充值已撤销");
    await assertText(row(), "已撤销");
    assert.equal(await row().getByRole("button", { name: "撤销" }).count(), 0, "a cancelled recharge is final");
    await mp.screenshot({ path: shot("main-window-recharge-records.png") });

    const again = await mp.evaluate(
      (id) => window.tellam.call("Recharge", "Cancel", { id, remark: "" }).then(() => "", (e) => e.message),
      rechargeId,
    );
    assert.equal(again, "该笔充值已撤销");
  });

  await step("the detail window shows the cancelled recharge and who cancelled it", async () => {
    const w = await s.open("w-recharge-detail", `/recharge-detail/${rechargeId}`, { width: 760, height: 680 });
    const dp = w.page;
    await assertText(dp.locator(".rd-figures"), "已撤销");
    await assertText(dp.locator(".rd-figures"), "顾客要求退款");
    await assertText(dp.locator(".rd-figures"), "¥0.00 → ¥110.00");
    assert.equal(await dp.getByRole("button", { name: "撤销充值" }).count(), 0);
    await dp.screenshot({ path: shot("recharge-detail.png") });
    await dp.close();
    s.forget(dp);
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
