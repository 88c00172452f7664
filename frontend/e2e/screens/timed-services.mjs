// The timed services: the manager starts a service for a member from the
// start window (the template 台球夜场 fills the billing
// and proposes its table) and is told it runs, sees it in the service list
// with its table in use, ends it there and settles it at the till with the
// member's balance; the list then shows it settled with the bill.
import assert from "node:assert/strict";
import { assertText, waitUntil, windowTitled } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.timedTables();
}

export default async function timedServices(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const chooseIn = async (page, select, label) => {
    await page.locator(select).click();
    await page.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: label }).click();
  };
  const rows = mp.locator(".timed-services-rows .el-table__body tr");
  const row = () => rows.filter({ hasText: "台球夜场" });
  let memberId = 0;

  await step("the manager opens the service list and asks for the start window", async () => {
    memberId = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      const m = await window.tellam.call("Member", "Create", { nickname: "计时会员", phone: "13712345670", levelId: level.id });
      await window.tellam.call("Recharge", "Create", { memberId: m.id, rechargeAmt: 20000, payChannel: "cash" });
      return m.id;
    });
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "计时服务" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "服务列表" }).click();
    await assertText(mp.locator(".timed-services-rows"), "没有计时服务");
    await mp.locator(".timed-services-open").click();
    await windowTitled(s.program, "开始计时服务");
  });

  await step("the start window finds the member, takes the template's billing and table, and starts", async () => {
    const opening = await s.open("w-timed-service-open", "/timed-service-open", { width: 640, height: 700 });
    const op = opening.page;
    await op.locator(".member-search input").fill("13712345670");
    await op.locator(".member-search input").press("Enter");
    await assertText(op.locator(".tso-member-card"), "计时会员");
    await chooseIn(op, ".tso-template", "台球夜场");
    await waitUntil(async () => (await op.locator("input[name=initialFee]").inputValue()) === "30.00", "the template's fee");
    assert.equal(await op.locator("input[name=overtimePrice]").inputValue(), "25.50");
    await assertText(op.locator(".tso-table"), "1号桌");
    await op.screenshot({ path: shot("timed-service-open.png") });
    await op.locator(".tso-submit").click();
    await assertText(op.locator(".tso-result"), "计时已开始");
    await assertText(op.locator(".tso-result"), "台球夜场 · 1号桌");
    await op.locator(".tso-result").getByRole("button", { name: "关闭" }).click();
    await waitUntil(() => opening.ops.includes("close"), "the start window closed");
    await op.close();
    s.forget(op);
  });

  await step("the list shows the service running on its table, and the table in use", async () => {
    await assertText(row(), "计时中");
    await assertText(row(), "1号桌");
    await assertText(row(), "计时会员");
    await assertText(row().locator(".timed-service-amount"), "30.00");
    const tables = await mp.evaluate(() => window.tellam.call("TimedServiceTable", "List", {}));
    const first = tables.list.find((t) => t.name === "1号桌");
    assert.equal(first.inUse, true);
    assert.ok(first.currentServiceId > 0);
    await mp.screenshot({ path: shot("main-window-timed-services.png") });
  });

  await step("the service is ended from the list and settled at the till", async () => {
    await row().locator(".timed-service-end").click();
    await assertText(mp.locator(".el-message--success"), "已结束计时");
    await assertText(row(), "已结束");
    await assertText(row().locator(".timed-service-settle"), "未结算");

    const till = await s.open("pos-timed", `/pos?memberId=${memberId}`, { width: 1080, height: 700 });
    const tp = till.page;
    await assertText(tp.locator(".pos-member-card"), "计时会员");
    const service = tp.locator(".pos-timed-row", { hasText: "台球夜场" });
    await assertText(service, "¥30.00");
    await service.locator(".pos-timed-pick").click();
    // What the program asks for the service is what the till shows.
    const paid = await mp.evaluate(async (memberId) => {
      const { list } = await window.tellam.call("TimedService", "ListForSettlement", memberId);
      const ids = list.filter((t) => t.status === "ended").map((t) => t.id);
      return (await window.tellam.call("Bill", "Calculate", { memberId, items: [], timedServiceIds: ids })).paidAmount;
    }, memberId);
    await assertText(tp.locator(".pos-fig-paid"), `¥${(paid / 100).toFixed(2)}`);
    await tp.locator(".pos-checkout").click();
    await assertText(tp.locator(".pos-outcome"), "已结账");
    await tp.screenshot({ path: shot("pos-timed-service.png") });
    await tp.close();
    s.forget(tp);

    await assertText(row().locator(".timed-service-settle"), "已结算（账单 #");
    const tables = await mp.evaluate(() => window.tellam.call("TimedServiceTable", "List", {}));
    assert.equal(tables.list.find((t) => t.name === "1号桌").inUse, false);
  });

  await step("the detail window shows a service's intervals, pauses it and voids it with a reason", async () => {
    const id = await mp.evaluate(async (memberId) => {
      const tables = await window.tellam.call("TimedServiceTable", "List", {});
      const tableId = tables.list.find((t) => t.name === "2号桌").id;
      const s = await window.tellam.call("TimedService", "Open", {
        memberId, serviceName: "棋牌", initialMinutes: 0, initialFee: 0, unitMinutes: 60,
        overtimePrice: 1200, billingRule: "ceil", tableId,
      });
      return s.id;
    }, memberId);
    const detail = await s.open("w-timed-service-detail", `/timed-service-detail/${id}`, { width: 680, height: 720 });
    const dp = detail.page;
    await assertText(dp.locator(".tsd-name"), "棋牌");
    await assertText(dp.locator(".tsd-intervals"), "计时中");
    await dp.locator(".tsd-pause").click();
    await assertText(dp.locator(".tsd-status"), "已暂停");
    assert.equal(await dp.locator(".tsd-intervals .el-table__body tr").count(), 1);
    await assertText(row().locator(".timed-service-settle"), "已结算");
    await assertText(rows.filter({ hasText: "棋牌" }), "已暂停");

    await dp.locator(".tsd-void").click();
    const dialog = dp.locator(".timed-service-void-dialog");
    await dialog.locator("textarea[name=remark]").fill("   ");
    await dialog.getByRole("button", { name: "确认作废" }).click();
    await assertText(dp.locator(".el-message--error"), "请填写作废原因");
    await dialog.locator("textarea[name=remark]").fill("开错了");
    await dialog.getByRole("button", { name: "确认作废" }).click();
    await waitUntil(() => detail.ops.includes("close"), "the detail window closed itself");
    await dp.close();
    s.forget(dp);
    await waitUntil(async () => (await rows.filter({ hasText: "棋牌" }).count()) === 0, "the voided service left the list");
  });
}
