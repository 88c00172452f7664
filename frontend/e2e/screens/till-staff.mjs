// The staff a sale counts for, chosen at the till: the till asks the program
// for the employee picker window, both employees are picked there and
// confirmed, the walk-in sale is booked, the till starts the next sale
// without them, and the trade's detail window names both.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export default async function tillStaff(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let till;
  let billId = 0;

  await step("the till's 业绩归属 takes the employees picked in the picker window", async () => {
    till = await s.open("pos-staff", "/pos", { width: 1080, height: 700 });
    const tp = till.page;
    // What the till asks the program, passed on unchanged.
    const asked = [];
    tp.on("request", (r) => {
      if (!r.url().endsWith("/bridge/call")) return;
      const body = JSON.parse(r.postData() || "{}");
      if (body.service === "EmployeePicker" && body.method === "OpenPicker") asked.push(body.args[0]);
    });
    await tp.locator(".pos-staff .staff-pick").click();
    await waitUntil(() => asked.length === 1, "the till asked for the employee picker");
    const [request] = asked;
    assert.equal(request.opener, "pos-staff");
    assert.match(request.requestId, /^[0-9a-f]{32}$/);
    assert.deepEqual(request.employeeIds, []);

    let name = "";
    await waitUntil(async () => {
      const open = (await mp.evaluate(() => window.tellam.call("Window", "ListOpenWindows"))) ?? [];
      name = open.find((w) => w.title === "选择员工")?.name ?? "";
      return name !== "";
    }, "the program opened the employee picker");
    const picker = await s.open(name, `/employee-picker?opener=pos-staff&requestId=${request.requestId}`, { width: 760, height: 620 });
    const pp = picker.page;
    const tiles = pp.locator(".employee-tile");
    await assertText(tiles.first(), "张三");
    for (const who of ["张三", "李四"]) await tiles.filter({ hasText: who }).click();
    await waitUntil(async () => (await pp.locator(".employee-tile.chosen").count()) === 2, "two chosen");
    await pp.keyboard.press("Enter");
    await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
    await pp.close();
    s.forget(pp);

    await waitUntil(async () => (await tp.locator(".pos-staff .staff-tag").count()) === 2, "both employees at the till");
    assert.deepEqual((await tp.locator(".pos-staff .staff-tag").allInnerTexts()).map((t) => t.trim()), ["张三", "李四"]);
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
}
