// The staff a sale counts for, chosen at the till: the till asks the program
// for the employee picker window, both employees are picked there and
// confirmed, the walk-in sale is booked, the till starts the next sale
// without them, and the trade's detail window names both. A recharge is
// counted for one employee the same way from the recharge window, which
// forgets that employee when another window switches it to the next member.
import assert from "node:assert/strict";
import { assertText, waitUntil, windowTitled } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.items();
  await shop.packs();
  await shop.staff();
}

// Clicks the attribution's button in `page` (the window `opener`), opens the
// picker window the program made for that request, chooses `names` there
// and confirms; returns the request the page sent.
async function pickStaff(s, page, opener, names) {
  const mp = s.main.page;
  const asked = [];
  const watch = (r) => {
    if (!r.url().endsWith("/bridge/call")) return;
    const body = JSON.parse(r.postData() || "{}");
    if (body.service === "EmployeePicker" && body.method === "OpenPicker") asked.push(body.args[0]);
  };
  page.on("request", watch);
  await mp.evaluate(() => {
    window.__pickerContexts = [];
    if (window.__pickerContextsHeard) return;
    window.__pickerContextsHeard = true;
    window.tellam.on("employee-picker-context", (e) => window.__pickerContexts.push(e.data));
  });
  await page.locator(".staff-pick").click();
  await waitUntil(() => asked.length === 1, `${opener} asked for the employee picker`);
  page.off("request", watch);
  const [request] = asked;
  assert.equal(request.opener, opener);
  assert.match(request.requestId, /^[0-9a-f]{32}$/);
  // A picker already open keeps its route; the context event brings it the request.
  await waitUntil(async () => (await mp.evaluate(() => window.__pickerContexts.length)) === 1, "the request was sent");
  assert.deepEqual(await mp.evaluate(() => window.__pickerContexts[0]), request);

  const name = await windowTitled(s.program, "选择员工");
  const picker = await s.open(name, `/employee-picker?opener=${opener}&requestId=${request.requestId}`, { width: 760, height: 620 });
  const pp = picker.page;
  const tiles = pp.locator(".employee-tile");
  await assertText(tiles.first(), "张三");
  for (const who of names) await tiles.filter({ hasText: who }).click();
  await waitUntil(async () => (await pp.locator(".employee-tile.chosen").count()) === names.length, "chosen");
  await pp.keyboard.press("Enter");
  await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
  await pp.close();
  s.forget(pp);
  await waitUntil(async () => (await page.locator(".staff-tag").count()) === names.length, `the staff in ${opener}`);
  assert.deepEqual((await page.locator(".staff-tag").allInnerTexts()).map((t) => t.trim()), names);
  return request;
}

export default async function tillStaff(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let till;
  let billId = 0;

  await step("the till's 业绩归属 takes the employees picked in the picker window", async () => {
    till = await s.open("pos-staff", "/pos", { width: 1080, height: 700 });
    const tp = till.page;
    const request = await pickStaff(s, tp, "pos-staff", ["张三", "李四"]);
    assert.deepEqual(request.employeeIds, []);
    await tp.screenshot({ path: shot("pos-staff.png") });
  });

  await step("the walk-in sale is booked for both and the till starts the next one without them", async () => {
    const tp = till.page;
    await tp.locator(".pos-item", { hasText: "洗剪吹" }).first().click();
    await assertText(tp.locator(".pos-cart-line"), "洗剪吹");
    await tp.locator(".pos-checkout").click();
    await assertText(tp.locator(".pos-outcome"), "已结账");
    billId = Number((await tp.locator(".pos-outcome").innerText()).match(/#(\d+)/)[1]);
    assert.ok(billId > 0);
    await waitUntil(async () => (await tp.locator(".pos-staff .staff-tag").count()) === 0, "the next sale names nobody");
    await tp.close();
    s.forget(tp);
  });

  await step("the sale's trade names both employees in its detail window", async () => {
    const trade = await mp.evaluate(async (billId) => {
      const r = await window.tellam.call("Trade", "List", { type: "consume", pageSize: 100 });
      return r.list.find((t) => t.billId === billId);
    }, billId);
    assert.ok(trade, `the consume trade of bill ${billId}`);
    assert.deepEqual(trade.employees.map((e) => e.employeeName), ["张三", "李四"]);
    const detail = await s.open(`w-trade-detail-${trade.id}`, `/trade-detail/${trade.id}`, { width: 720, height: 700 });
    const dp = detail.page;
    // Rows come by employee id, and 张三 was made first.
    await assertText(dp.locator(".td-figures"), "张三、李四");
    await dp.screenshot({ path: shot("trade-detail-staff.png") });
    await dp.close();
    s.forget(dp);
  });

  await step("the recharge window counts a recharge for the employee picked there", async () => {
    const memberId = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      return (await window.tellam.call("Member", "Create", { nickname: "业绩会员", phone: "13912340077", levelId: level.id })).id;
    });
    const w = await s.open("w-recharge-staff", `/recharge?memberId=${memberId}`, { width: 1080, height: 700 });
    const rp = w.page;
    await assertText(rp.locator(".rw-member-card"), "业绩会员");
    await rp.locator(".rw-pack", { hasText: "充100送10" }).click();
    await pickStaff(s, rp, "w-recharge-staff", ["李四"]);
    await rp.locator(".rw-submit").click();
    await assertText(rp.locator(".rw-result"), "充值成功");
    const trade = await mp.evaluate(
      async (memberId) => (await window.tellam.call("Trade", "List", { memberId, type: "recharge" })).list[0],
      memberId,
    );
    assert.deepEqual(trade.employees.map((e) => e.employeeName), ["李四"]);
    // The next recharge starts without anybody named.
    await rp.getByRole("button", { name: "继续充值" }).click();
    await rp.locator(".rw-staff").waitFor();
    assert.equal(await rp.locator(".rw-staff .staff-tag").count(), 0);
    await rp.close();
    s.forget(rp);
  });

  await step("the recharge window drops its staff when another window switches it to the next customer", async () => {
    const [first, next] = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      const made = [];
      for (const [nickname, phone] of [["切换前会员", "13912340078"], ["下一位会员", "13912340079"]]) {
        made.push((await window.tellam.call("Member", "Create", { nickname, phone, levelId: level.id })).id);
      }
      return made;
    });
    const openFor = (id) => mp.evaluate((id) => window.tellam.call("Recharge", "OpenRechargeWindow", id), id);
    await openFor(first);
    const name = await windowTitled(s.program, "会员充值");
    const w = await s.open(name, `/recharge?memberId=${first}`, { width: 1080, height: 700 });
    const rp = w.page;
    await assertText(rp.locator(".rw-member-card"), "切换前会员");
    await pickStaff(s, rp, name, ["李四"]);
    // The window is open already: the program tells it the next member
    // instead of opening another.
    await openFor(next);
    await assertText(rp.locator(".rw-member-card"), "下一位会员");
    assert.equal(await rp.locator(".rw-staff .staff-tag").count(), 0);
    await rp.locator(".tl-winbtn-close").click();
    await waitUntil(() => w.ops.includes("close"), "the recharge window closed itself");
    await rp.close();
    s.forget(rp);
  });
}
