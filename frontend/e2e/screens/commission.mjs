// Commissions as a manager sets them: the presets page with its two lists, a
// ratio commission on a stored sale from the trade records page (previewed,
// then saved, with the sale's refund following it), and the commission
// window of a sale being entered at the till, whose fixed commission the
// checkout stores, and that of a count-card checkout, which previews and
// stores the value of the card's uses.
import assert from "node:assert/strict";
import { assertText, programWindows, waitUntil, windowTitled } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.items();
  await shop.staff();
  await shop.salesCancelledAndRefunded();
}

const yuan = (fen) => `¥${(fen / 100).toFixed(2)}`;

export default async function commission(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const employeeIds = () =>
    mp.evaluate(async () => {
      const r = await window.tellam.call("Employee", "List", { page: 1, pageSize: 0, keyword: "", levelId: 0, status: "" });
      return Object.fromEntries(r.list.map((e) => [e.name, e.id]));
    });
  // The page's call for the employee picker, answered by the scenario as the
  // picker would answer it.
  const pickStaff = async (page, button, names) => {
    const requests = [];
    const standIn = async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (body.service !== "EmployeePicker" || body.method !== "OpenPicker") return route.continue();
      requests.push(body.args[0]);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ result: null }) });
    };
    await page.route("**/bridge/call", standIn);
    await page.locator(button).click();
    await waitUntil(() => requests.length === 1, "the page asked for the employee picker");
    await page.unroute("**/bridge/call", standIn);
    const ids = await employeeIds();
    await mp.evaluate(
      ([requestId, chosen]) => window.tellam.emit("employee-picker-confirmed", { requestId, employeeIds: chosen }),
      [requests[0].requestId, names.map((n) => ids[n])],
    );
    for (const n of names) await assertText(page.locator(".ce-employee"), n);
  };
  // Clicks `button` of the sale being entered in `page` and opens the
  // checkout commission window the program made for the request: the
  // request's context and the window.
  const openSaleCommission = async (page, button) => {
    const asked = [];
    const record = async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (body.service === "Trade" && body.method === "OpenCheckoutCommissionWindow") asked.push(body.args[0]);
      return route.continue();
    };
    await page.route("**/bridge/call", record);
    await button.click();
    await waitUntil(() => asked.length === 1, "the sale asked for the commission window");
    await page.unroute("**/bridge/call", record);
    const ctx = asked[0];
    const name = await windowTitled(s.program, "提成设置 · 本单");
    // The window's address as the program builds it: the context as one JSON
    // object under the single key "ctx".
    const ordered = {
      requestId: ctx.requestId,
      opener: ctx.opener,
      scene: ctx.scene,
      actualAmount: ctx.actualAmount,
      memberName: ctx.memberName,
      employeeIds: ctx.employeeIds,
      commission: ctx.commission,
    };
    const cw = await s.open(name, `/checkout-commission?${new URLSearchParams({ ctx: JSON.stringify(ordered) })}`, {
      width: 680,
      height: 618,
    });
    return { ctx, cw };
  };

  await step("the commission presets page keeps fixed amounts and ratios and refuses at the field", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "员工" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "提成预设" }).click();
    const add = async (type, text, shown) => {
      await mp.locator(`input[name=add-${type}]`).fill(text);
      await mp.locator(`.presets-${type} .presets-add-button`).click();
      await assertText(mp.locator(`.presets-${type} .preset-value`), shown);
    };
    await add("ratio", "12.34", "12.34%");
    await add("ratio", "10", "10.00%");
    await add("fixed", "5", "5.00 元");
    await mp.locator("input[name=add-ratio]").fill("10");
    await mp.locator(".presets-ratio .presets-add-button").click();
    await assertText(mp.locator(".presets-ratio .el-form-item__error"), "该预设值已存在");
    await mp.locator("input[name=add-fixed]").fill("100001");
    await mp.locator(".presets-fixed .presets-add-button").click();
    await assertText(mp.locator(".presets-fixed .el-form-item__error"), "固定金额预设需在 0.01 元至 10 万元之间");
    const stored = await mp.evaluate(() => window.tellam.call("CommissionPreset", "List"));
    assert.deepEqual(
      stored.map((p) => [p.type, p.value]),
      [
        ["fixed", 500],
        ["ratio", 1000],
        ["ratio", 1234],
      ],
    );
    await mp.screenshot({ path: shot("commission-presets.png") });
  });

  let sale;
  let refund;
  await step("a ratio commission is set on a sale from the trade records page, previewed before it is saved", async () => {
    const all = await mp.evaluate(async () => (await window.tellam.call("Trade", "List", { pageSize: 100 })).list);
    refund = all.find((t) => t.type === "refund");
    sale = all.find((t) => t.type === "consume" && t.billId === refund.billId);
    assert.ok(sale, "the refunded sale");
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "流水" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "交易记录" }).click();
    const row = mp
      .locator(".trades-table .el-table__body tr")
      .filter({ has: mp.locator("td:first-child", { hasText: new RegExp(`^\\s*${sale.id}\\s*$`) }) });
    // The list may hold the sale on a later page: page on to its row.
    const next = mp.locator(".trades-foot .btn-next");
    await mp.locator(".trades-table .el-table__body tr").first().waitFor();
    while ((await row.count()) === 0) {
      assert.ok(await next.isEnabled(), `trade #${sale.id} is on no page`);
      const first = await mp.locator(".trades-table .el-table__body tr td:first-child").first().innerText();
      await next.click();
      await waitUntil(
        async () => (await mp.locator(".trades-table .el-table__body tr td:first-child").first().innerText()) !== first,
        "the next page of trades",
      );
    }
    await row.getByRole("button", { name: "设置提成" }).click();
    const title = `提成设置 · #${sale.id}`;
    const name = await windowTitled(s.program, title);
    // Asked again, the open window comes back rather than a second one.
    await mp.evaluate((id) => window.tellam.call("Trade", "OpenCommissionWindow", id), sale.id);
    assert.equal((await programWindows(s.program)).filter((w) => w.title === title).length, 1);

    const w = await s.open(name, `/trade-commission/${sale.id}`, { width: 680, height: 618 });
    const wp = w.page;
    await assertText(wp.locator(".tc-actual"), yuan(sale.cashDelta - sale.balanceDelta + sale.giftDelta));
    await pickStaff(wp, ".ce-pick", ["张三"]);
    await wp.locator(".ce-preset", { hasText: "10.00%" }).click();
    const want = await mp.evaluate(
      async ([tradeId, employee]) =>
        window.tellam.call("Trade", "PreviewCommission", {
          tradeId,
          employeeIds: [employee],
          commissionMode: "ratio",
          performanceMode: "actual",
          commissionRateBp: 1000,
          shares: [{ employeeId: employee, shareBp: 10000 }],
        }),
      [sale.id, (await employeeIds())["张三"]],
    );
    assert.ok(want.commissionAmount > 0);
    await assertText(wp.locator(".ce-total"), yuan(want.commissionAmount));
    assert.equal(
      (await mp.evaluate((id) => window.tellam.call("Trade", "GetCommissionSettings", id), sale.id)).commission,
      null,
      "a preview stores nothing",
    );
    await wp.screenshot({ path: shot("trade-commission.png") });
    await wp.locator(".tc-save").click();
    await waitUntil(
      async () =>
        (await mp.evaluate((id) => window.tellam.call("Trade", "GetCommissionSettings", id), sale.id)).commission
          ?.commissionAmount === want.commissionAmount,
      "the commission was saved",
    );
    await assertText(row.locator(".trade-commission"), (want.commissionAmount / 100).toFixed(2));
    await wp.close();
    s.forget(wp);

    // The refund of that sale now carries its share of the commission, read-only.
    const rd = await s.open("w-trade-detail-refund", `/trade-detail/${refund.id}`, { width: 720, height: 700 });
    await assertText(rd.page.locator(".td-commission"), "只读");
    await assertText(rd.page.locator(".td-commission"), "张三");
    assert.equal(await rd.page.locator(".td-set-commission").count(), 0, "a refund is set through its sale");
    const stored = await mp.evaluate((id) => window.tellam.call("Trade", "Get", id), refund.id);
    assert.ok(stored.commission.commissionAmount < 0, `the refund's commission: ${JSON.stringify(stored.commission)}`);
    await rd.page.close();
    s.forget(rd.page);
  });

  await step("the till's commission window confirms a fixed commission and the checkout stores it", async () => {
    const tw = await s.open("w-pos-commission", "/pos", { width: 1080, height: 700 });
    const tp = tw.page;
    await tp.locator(".pos-item").first().click();
    await tp.locator(".pos-cart-line").first().waitFor();
    await waitUntil(async () => (await tp.locator(".pos-fig-paid").innerText()).includes("¥"), "the cart is priced");

    const { ctx, cw } = await openSaleCommission(tp, tp.locator(".pos-commission"));
    assert.equal(ctx.scene, "checkout");
    assert.ok(ctx.actualAmount > 0);
    const cp = cw.page;
    await assertText(cp.locator(".cc-actual"), yuan(ctx.actualAmount));
    await waitUntil(async () => !(await cp.evaluate(() => location.hash)).includes("?"), "the context left the address");
    await pickStaff(cp, ".ce-pick", ["李四"]);
    await cp.locator(".ce-mode").getByText("固定金额").click();
    await cp.locator(".ce-preset", { hasText: "5.00 元" }).click();
    await assertText(cp.locator(".ce-total"), "¥5.00");
    await cp.screenshot({ path: shot("checkout-commission.png") });
    await cp.locator(".cc-confirm").click();
    await waitUntil(() => cw.ops.includes("close"), "the window closed itself");
    await cp.close();
    s.forget(cp);
    await assertText(tp.locator(".pos-commission-summary"), "固定金额 5.00 元");
    await assertText(tp.locator(".pos-staff .staff-tag"), "李四");

    await tp.locator(".pos-checkout").click();
    await assertText(tp.locator(".pos-outcome"), "已结账");
    const [newest] = await mp.evaluate(async () => (await window.tellam.call("Trade", "List", { pageSize: 1 })).list);
    assert.equal(newest.type, "consume");
    assert.equal(newest.commission?.commissionMode, "fixed");
    assert.equal(newest.commission?.commissionAmount, 500);
    assert.deepEqual(newest.employees.map((e) => e.employeeName), ["李四"]);
    // The sale was reset: its staff and commission went with it.
    await waitUntil(async () => (await tp.locator(".pos-commission-summary").count()) === 0, "the till starts afresh");

    const td = await s.open("w-trade-detail-commission", `/trade-detail/${newest.id}`, { width: 720, height: 700 });
    await assertText(td.page.locator(".td-commission"), "¥5.00");
    await assertText(td.page.locator(".td-commission"), "李四");
    await td.page.close();
    s.forget(td.page);
    await tp.close();
    s.forget(tp);
    await mp.evaluate(() => (location.hash = "#/"));
  });

  await step("the count-card checkout's commission window previews what the card's uses are worth, which the checkout stores", async () => {
    // A member with a card for the wash. The till opens on the card's
    // checkout with an empty cart: the bill's figures would come to nothing.
    const { memberId, wash, cardId } = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      const member = await window.tellam.call("Member", "Create", { nickname: "次卡提成会员", phone: "13912340091", levelId: level.id });
      const wash = (await window.tellam.call("ConsumeItem", "List", { enabled: true })).list.find((i) => i.name === "洗剪吹");
      const card = await window.tellam.call("TimesCard", "Open", {
        memberId: member.id,
        duration: "permanent",
        itemIds: [wash.id],
        totalTimes: 5,
        amount: 10000,
        payChannel: "cash",
      });
      return { memberId: member.id, wash, cardId: card.id };
    });
    const route = `/pos?cardId=${cardId}&itemId=${wash.id}&memberId=${memberId}&requestId=cardcommission1`;
    const tw = await s.open("w-pos-card-commission", route, { width: 1080, height: 700 });
    const tp = tw.page;
    const dialog = tp.locator(".pos-card-dialog");
    await assertText(dialog.locator(".pos-card-option.chosen"), "剩余 5 次");
    await assertText(dialog.locator(".pos-card-commission"), "未设置");
    await dialog.locator("input[name=useCount]").fill("2");
    await dialog.locator("input[name=useCount]").press("Tab");

    const { ctx, cw } = await openSaleCommission(tp, dialog.locator(".pos-card-commission-set"));
    assert.equal(ctx.scene, "times-card-consume");
    assert.equal(ctx.actualAmount, wash.memberPrice * 2);
    const cp = cw.page;
    await assertText(cp.locator(".cc-actual"), yuan(wash.memberPrice * 2));
    await assertText(cp.locator(".el-descriptions"), "次卡结账");
    await pickStaff(cp, ".ce-pick", ["张三"]);
    await cp.locator(".ce-mode").getByText("按比例").click();
    await cp.locator(".ce-preset", { hasText: "10.00%" }).click();
    const previewed = Math.round((wash.memberPrice * 2) / 10);
    await assertText(cp.locator(".ce-total"), yuan(previewed));
    await cp.locator(".cc-confirm").click();
    await waitUntil(() => cw.ops.includes("close"), "the window closed itself");
    await cp.close();
    s.forget(cp);
    await assertText(dialog.locator(".pos-card-commission"), "按比例 10");

    await dialog.locator(".pos-card-confirm").click();
    await assertText(tp.locator(".pos-outcome"), "已次卡结账");
    const [newest] = await mp.evaluate(async () => (await window.tellam.call("Trade", "List", { pageSize: 1 })).list);
    assert.equal(newest.type, "times_card_consume");
    assert.equal(newest.commission?.commissionAmount, previewed);
    assert.deepEqual(newest.employees.map((e) => e.employeeName), ["张三"]);
    await tp.close();
    s.forget(tp);
  });
}
