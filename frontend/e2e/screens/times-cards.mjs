// The count cards: the manager opens a card for a member from the card
// list (member found by search, the form filled from the card type
// 洗剪吹十次卡, the expiry previewed), sees it in the list, in its
// detail window and in the member's card wallet, and voids it with a reason,
// after which the list shows it under "已作废".
import assert from "node:assert/strict";
import { assertText, leaveMenu, waitUntil, windowTitled } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.items();
  await shop.cardTemplate();
  await shop.staff();
}

const pad = (n) => String(n).padStart(2, "0");
const day = (y, m, d) => `${y}-${pad(m)}-${pad(d)}`;

// Today in the shop's time zone (the program runs in it) and the same day
// a month later, clamped to a shorter month's end: the validity of a
// "month" card opened today.
function monthFromToday() {
  const [y, m, d] = new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Shanghai" }).format(new Date()).split("-").map(Number);
  const [ny, nm] = m === 12 ? [y + 1, 1] : [y, m + 1];
  const last = new Date(ny, nm, 0).getDate();
  return [day(y, m, d), day(ny, nm, Math.min(d, last))];
}

export default async function timesCards(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const table = mp.locator(".times-cards-table");
  const rows = table.locator(".el-table__body tr");
  const chooseIn = async (page, select, label) => {
    await page.locator(select).click();
    await page.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: label }).click();
  };
  let memberId = 0;
  let cardId = 0;
  let cardName = "";

  await step("the manager opens the card list and asks for the card-opening window", async () => {
    memberId = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      const m = await window.tellam.call("Member", "Create", { nickname: "次卡会员", phone: "13812340002", levelId: level.id });
      window.__cardEvents = [];
      for (const name of ["times-card-saved", "times-card-changed"]) window.tellam.on(name, () => window.__cardEvents.push(name));
      return m.id;
    });
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "计次卡" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "计次卡管理" }).click();
    await leaveMenu(mp);
    // The list keeps to the member, who has no card yet.
    await mp.locator(".times-cards-search input").fill("13812340002");
    await mp.locator(".times-cards-search input").press("Enter");
    await assertText(mp.locator(".times-cards-member"), "次卡会员");
    await assertText(table, "没有计次卡");
    await mp.locator(".times-cards-open").click();
    await windowTitled(s.program, "计次卡开卡");
  });

  let opening;
  await step("the card-opening window finds the member, fills the form from the card type and previews the expiry", async () => {
    opening = await s.open("w-times-card-open", "/times-card-open", { width: 640, height: 700 });
    const op = opening.page;
    const field = (name) => op.locator(".el-form-item", { has: op.locator(`[name=${name}]`) });

    // Values of its own: an amount that is no yuan text is refused at its field.
    await op.locator(".member-search input").fill("13812340002");
    await op.locator(".member-search input").press("Enter");
    await assertText(op.locator(".tco-member-card"), "次卡会员");
    await op.locator("input[name=amount]").fill("12.345");
    await op.locator(".tco-submit").click();
    await assertText(field("amount").locator(".el-form-item__error"), "请输入开卡金额");

    await chooseIn(op, ".tco-template", "洗剪吹十次卡");
    await waitUntil(async () => (await op.locator("input[name=amount]").inputValue()) === "300.00", "the type's amount");
    assert.deepEqual(await op.locator(".tco-item").allInnerTexts(), ["洗剪吹", "烫发"]);
    assert.equal(await op.locator("input[name=amount]").isDisabled(), true, "the type's values are the type's");
    const [today, expiry] = monthFromToday();
    await assertText(op.locator(".tco-expiry"), `${today} 至 ${expiry}`);

    // The staff the sale counts for come from the employee picker: the
    // scenario answers the page's call itself and confirms as the picker would.
    const requests = [];
    const standIn = async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (body.service !== "EmployeePicker" || body.method !== "OpenPicker") return route.continue();
      requests.push(body.args[0]);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ result: null }) });
    };
    await op.route("**/bridge/call", standIn);
    await op.locator(".tco-staff .staff-pick").click();
    await waitUntil(() => requests.length === 1, "the page asked for the employee picker");
    await op.unroute("**/bridge/call", standIn);
    assert.equal(requests[0].opener, "w-times-card-open");
    await mp.evaluate(async (requestId) => {
      const r = await window.tellam.call("Employee", "List", { page: 1, pageSize: 0, keyword: "", levelId: 0, status: "" });
      const id = r.list.find((e) => e.name === "张三").id;
      await window.tellam.emit("employee-picker-confirmed", { requestId, employeeIds: [id] });
    }, requests[0].requestId);
    await assertText(op.locator(".tco-staff .staff-tag"), "张三");

    await op.locator(".tco-channel").getByText("微信").click();
    await op.locator("input[name=remark]").fill("首次开卡");
    await op.screenshot({ path: shot("times-card-open.png") });
  });

  await step("the card is opened, the window says so with the card, and the list shows the card", async () => {
    const op = opening.page;
    await op.locator(".tco-submit").click();
    await waitUntil(async () => (await mp.evaluate(() => window.__cardEvents)).includes("times-card-saved"), "times-card-saved");
    ({ id: cardId, name: cardName } = await mp.evaluate(
      async (memberId) => (await window.tellam.call("TimesCard", "List", { memberId })).list[0],
      memberId,
    ));
    assert.equal(cardName, `洗剪吹十次卡 #${cardId}`);
    await assertText(op.locator(".tco-result"), "开卡成功");
    await assertText(op.locator(".tco-result"), `${cardName}：`);
    await op.screenshot({ path: shot("times-card-opened.png") });
    // The next card starts from a blank form.
    await op.locator(".tco-again").click();
    await op.locator(".tco-form").waitFor();
    assert.equal(await op.locator("input[name=amount]").inputValue(), "");
    await op.getByRole("button", { name: "取消" }).click();
    await waitUntil(() => opening.ops.includes("close"), "the card-opening window closed");
    await op.close();
    s.forget(op);
    // The payment is in the ledger, counted for the chosen employee.
    const trade = await mp.evaluate(
      async (memberId) => (await window.tellam.call("Trade", "List", { memberId })).list[0],
      memberId,
    );
    assert.equal(trade.type, "times_card_open");
    assert.equal(trade.cashDelta, 30000);
    assert.equal(trade.payChannel, "wechat");
    assert.equal(trade.timesCardId, cardId);
    assert.deepEqual(trade.employees.map((e) => e.employeeName), ["张三"]);
    const row = rows.filter({ hasText: cardName });
    await assertText(row, "次卡会员");
    await assertText(row, "剩 10 / 10 次");
    await assertText(row, "300.00");
    await assertText(row, "微信");
    await assertText(row, "可使用");
    await mp.screenshot({ path: shot("main-window-times-cards.png") });
  });

  let detail;
  await step("a double click on the row opens the card's detail window, which offers the till", async () => {
    await rows.filter({ hasText: cardName }).dblclick();
    await windowTitled(s.program, `计次卡详情 · #${cardId}`);
    detail = await s.open("w-times-card-detail", `/times-card-detail/${cardId}`, { width: 900, height: 700 });
    const dp = detail.page;
    await assertText(dp.locator(".tcd-card"), cardName);
    await assertText(dp.locator(".tcd-uses"), "0 / 10，剩余 10 次");
    await assertText(dp.locator(".tcd-card"), "洗剪吹、烫发");
    await assertText(dp.locator(".tcd-usage"), "还没有使用记录");

    // The page asks the program for the till with this card; the scenario
    // answers that call itself so that no till window joins the pool.
    const asked = [];
    const standIn = async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (body.service !== "Bill" || body.method !== "OpenPosWithTimesCard") return route.continue();
      asked.push(body.args);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ result: null }) });
    };
    await dp.route("**/bridge/call", standIn);
    await dp.locator(".tcd-use").click();
    await waitUntil(() => asked.length === 1, "the page asked for the till");
    await dp.unroute("**/bridge/call", standIn);
    assert.deepEqual(asked[0], [cardId]);
    await dp.screenshot({ path: shot("times-card-detail.png") });
  });

  await step("the member detail window opens the member's card wallet, which lists the card", async () => {
    const member = await s.open("w-member-detail-cards", `/member-detail/${memberId}`, { width: 900, height: 700 });
    const mdp = member.page;
    await mdp.locator(".md-cards").click();
    await windowTitled(s.program, "会员卡包 · 次卡会员");
    await mdp.close();
    s.forget(mdp);
    const wallet = await s.open("w-member-cards", `/member-cards/${memberId}`, { width: 900, height: 700 });
    const wp = wallet.page;
    const card = wp.locator(".mc-card", { hasText: cardName });
    await assertText(card, "剩余 10 / 10 次");
    await assertText(card, "可使用");
    assert.equal(await card.locator(".mc-card-use").count(), 1, "an active card offers the till");
    await wp.screenshot({ path: shot("member-cards.png") });
    s.wallet = wallet;
  });

  await step("the card is voided with a reason in its detail window and listed under its status", async () => {
    const dp = detail.page;
    await dp.locator(".tcd-void").click();
    const dialog = dp.locator(".tcd-void-dialog");
    await dialog.locator("textarea[name=remark]").fill("顾客退卡");
    await dialog.locator(".tcd-void-confirm").click();
    await waitUntil(() => detail.ops.includes("close"), "the detail window closed itself");
    await dp.close();
    s.forget(dp);
    await waitUntil(async () => (await mp.evaluate(() => window.__cardEvents)).includes("times-card-changed"), "times-card-changed");

    // The live list and the wallet drop the card; the voided list has it with its reason.
    await assertText(table, "没有计次卡");
    const wp = s.wallet.page;
    await assertText(wp.locator(".mc-empty"), "该会员还没有计次卡");
    await wp.close();
    s.forget(wp);
    await chooseIn(mp, ".times-cards-status", "已作废");
    await assertText(rows, "已作废");
    const row = rows.filter({ hasText: cardName });
    await assertText(row, "已作废");
    await assertText(row, "顾客退卡");
    assert.equal(await row.getByRole("button", { name: "详情" }).count(), 0, "a voided card has no detail window");
    await mp.screenshot({ path: shot("main-window-times-cards-voided.png") });

    const again = await mp.evaluate(
      (id) => window.tellam.call("TimesCard", "Void", { id, remark: "" }).then(() => "", (e) => e.message),
      cardId,
    );
    assert.equal(again, "计次卡不存在或已作废");
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
