// The till, driven from the keyboard only once it is open: a member found
// by the last four digits of the phone, two items added by search, one bill
// booked however quickly the checkout key is pressed twice, the member's
// open detail window following the checkout; a cart held and resumed (also
// on plain Enter as the checkout key), a sale without items held as an
// amount and cancelled, a grant's gift use, a count card used at the till
// it opens, a count-card checkout that leaves only the unpaid rest in the
// cart, and a second till with a member of its own.
import assert from "node:assert/strict";
import { assertText, rightClickMenu, waitUntil, windowTitled } from "../lib.mjs";

// The till is a cashier's screen, but the steps also switch the shop's
// checkout key, which only a manager may: account 1 is logged in. The
// default member level reduces to 9 折.
export async function seed(shop) {
  await shop.account1();
  await shop.memberLevels();
  await shop.items();
}

const yuan = (fen) => `¥${(fen / 100).toFixed(2)}`;

export default async function pos(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let memberId = 0;
  let detail;
  let till;

  await step("a member with a balance is made through the bridge", async () => {
    memberId = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      const m = await window.tellam.call("Member", "Create", { nickname: "收银会员", phone: "13655558321", levelId: level.id });
      await window.tellam.call("Recharge", "Create", { memberId: m.id, rechargeAmt: 50000, payChannel: "cash" });
      window.__checkoutSaved = 0;
      window.tellam.on("checkout-saved", () => (window.__checkoutSaved += 1));
      return m.id;
    });
    assert.ok(memberId > 0);
    detail = await s.open("w-member-detail-pos", `/member-detail/${memberId}`, { width: 900, height: 700 });
    await assertText(detail.page.locator(".md-balance"), "¥500.00");
  });

  const focused = (page, selector) =>
    waitUntil(() => page.evaluate((sel) => !!document.activeElement?.closest(sel), selector), `focus in ${selector}`);
  const chooseMember = async (tp) => {
    await focused(tp, "[data-pos-search=member]");
    await tp.keyboard.type("8321");
    await assertText(tp.locator(".member-search-item.active"), "收银会员");
    await tp.keyboard.press("Enter");
    await assertText(tp.locator(".pos-member-card"), "收银会员");
    // The member chosen, the cursor goes on to the items.
    await focused(tp, "[data-pos-search=item]");
  };
  const addBySearch = async (tp, keys, name) => {
    await tp.keyboard.type(keys);
    await assertText(tp.locator(".pos-item.active"), name);
    await tp.keyboard.press("Enter");
    await assertText(tp.locator(".pos-cart-line"), name);
  };
  const paidShown = async (tp, fen) => assertText(tp.locator(".pos-fig-paid"), yuan(fen));
  const priceOf = (items) =>
    mp.evaluate(
      ([memberId, items]) => window.tellam.call("Bill", "Calculate", { memberId, items }).then((p) => p.paidAmount),
      [memberId, items],
    );
  const itemId = (name) =>
    mp.evaluate(async (name) => (await window.tellam.call("ConsumeItem", "List", { enabled: true })).list.find((i) => i.name === name).id, name);

  await step("the till finds the member by phone digits and adds two items by search", async () => {
    till = await s.open("pos", "/pos", { width: 1080, height: 700 });
    const tp = till.page;
    await chooseMember(tp);
    await assertText(tp.locator(".pos-member-balance"), "¥500.00");
    await addBySearch(tp, "xjc", "洗剪吹");
    await addBySearch(tp, "tf", "烫发");
    const paid = await priceOf([
      { itemId: await itemId("洗剪吹"), quantity: 1 },
      { itemId: await itemId("烫发"), quantity: 1 },
    ]);
    await paidShown(tp, paid);
    await assertText(tp.locator(".pos-checkout"), "Ctrl+Enter");
    await tp.screenshot({ path: shot("pos-cart.png") });
  });

  await step("the checkout key pressed twice books one bill and the detail window follows", async () => {
    const tp = till.page;
    const before = await mp.evaluate((id) => window.tellam.call("Bill", "List", { memberId: id }).then((r) => r.total), memberId);
    await tp.keyboard.press("Control+Enter");
    await tp.keyboard.press("Control+Enter");
    await assertText(tp.locator(".pos-outcome"), "已结账");
    const bills = await mp.evaluate((id) => window.tellam.call("Bill", "List", { memberId: id }), memberId);
    assert.equal(bills.total, before + 1, "one press, one bill");
    const post = bills.list[0].postBalance;
    await assertText(tp.locator(".pos-outcome"), `余额 ${yuan(post)}`);
    await assertText(tp.locator(".pos-cart-empty"), "购物车是空的");
    await focused(tp, "[data-pos-search=member]");
    await assertText(detail.page.locator(".md-balance"), yuan(post));
    await waitUntil(async () => (await mp.evaluate(() => window.__checkoutSaved)) === 1, "checkout-saved after the checkout");
    await tp.screenshot({ path: shot("pos-checked-out.png") });
    await detail.page.close();
    s.forget(detail.page);
  });

  await step("a cart is held, listed and resumed, and its checkout completes the held order", async () => {
    const tp = till.page;
    await chooseMember(tp);
    await addBySearch(tp, "xjc", "洗剪吹");
    await tp.keyboard.press("F3");
    await tp.keyboard.press("+");
    await waitUntil(async () => (await tp.locator(".pos-cart-line input").inputValue()) === "2", "quantity 2");
    await tp.keyboard.press("F6");
    await assertText(tp.locator(".el-message--success"), "已挂单");
    await assertText(tp.locator(".pos-cart-empty"), "购物车是空的");
    await assertText(tp.locator(".pos-member-walkin"), "散客");

    await tp.keyboard.press("F7");
    const dialog = tp.locator(".pos-held-dialog");
    await assertText(dialog.locator(".pos-held-row.active"), "收银会员");
    await assertText(dialog.locator(".pos-held-row.active"), "洗剪吹×2");
    await tp.screenshot({ path: shot("pos-held-orders.png") });
    await tp.keyboard.press("Enter");
    await dialog.waitFor({ state: "hidden" });
    await assertText(tp.locator(".pos-resumed"), "来自挂单");
    await assertText(tp.locator(".pos-member-card"), "收银会员");
    await assertText(tp.locator(".pos-cart-line"), "洗剪吹");
    const heldId = await mp.evaluate(async () => (await window.tellam.call("Bill", "ListPendingOrders"))[0].id);

    // Plain Enter as the checkout key, switched at once: Enter in the item
    // search with text adds the item, from an empty box it books the bill.
    await mp.evaluate(() => window.tellam.call("Settings", "SaveShortcutSettings", { checkout: "enter" }));
    await assertText(tp.locator(".pos-checkout"), "（Enter）");
    await tp.keyboard.press("F2");
    await addBySearch(tp, "tf", "烫发");
    await paidShown(tp, await priceOf([
      { itemId: await itemId("洗剪吹"), quantity: 2 },
      { itemId: await itemId("烫发"), quantity: 1 },
    ]));
    await tp.keyboard.press("Enter");
    await assertText(tp.locator(".pos-outcome"), "已结账");
    const pending = await mp.evaluate(() => window.tellam.call("Bill", "ListPendingOrders"));
    assert.ok(!pending.some((o) => o.id === heldId), "the resumed order is completed");
    await mp.evaluate(() => window.tellam.call("Settings", "SaveShortcutSettings", { checkout: "ctrl+enter" }));
    await assertText(tp.locator(".pos-checkout"), "Ctrl+Enter");
  });

  await step("a sale without items is held as its amount and cancelled from the list", async () => {
    const tp = till.page;
    await focused(tp, "[data-pos-search=member]");
    await tp.keyboard.press("F4");
    await focused(tp, "[name=totalAmount]");
    await tp.keyboard.type("50");
    await paidShown(tp, 5000);
    await tp.keyboard.press("F6");
    // The message of the hold before may still be on screen: wait for the
    // order itself.
    let held;
    await waitUntil(async () => {
      held = (await mp.evaluate(() => window.tellam.call("Bill", "ListPendingOrders"))).find((o) => o.mode === "amount");
      return held !== undefined;
    }, "the held amount sale");
    assert.equal(held.totalAmount, 5000);

    await tp.keyboard.press("F7");
    const dialog = tp.locator(".pos-held-dialog");
    await assertText(dialog.locator(".pos-held-row.active"), "无项目收款 ¥50.00");
    await tp.keyboard.press("Delete");
    // Enter confirms once the box has the cursor; before, the list behind
    // it would take the key.
    await focused(tp, ".el-message-box");
    await tp.keyboard.press("Enter");
    await assertText(tp.locator(".el-message--success"), "挂单已取消");
    await assertText(dialog, "没有挂单");
    await tp.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
  });

  await step("the count-card dialog opens for the member's selected line", async () => {
    const tp = till.page;
    await tp.keyboard.press("F1");
    await chooseMember(tp);
    await addBySearch(tp, "xjc", "洗剪吹");
    await tp.keyboard.press("F8");
    const dialog = tp.locator(".pos-card-dialog");
    await assertText(dialog, "次卡结账");
    await assertText(dialog.locator(".pos-card-item"), "洗剪吹");
    // The member has no card yet.
    await assertText(dialog, "没有可用于此项目的计次卡");
    await tp.screenshot({ path: shot("pos-card-checkout.png") });
    await tp.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
    await tp.keyboard.press("F3");
    await tp.keyboard.press("Delete");
    await assertText(tp.locator(".pos-cart-empty"), "购物车是空的");
  });

  await step("with gift uses switched on, the member's grant pays for a line", async () => {
    const tp = till.page;
    const washId = await itemId("洗剪吹");
    await mp.evaluate(
      async ([memberId, washId]) => {
        const pos = await window.tellam.call("Settings", "GetPosSettings");
        const save = { layout: pos.layout, itemOrderByHabit: pos.itemOrderByHabit, giftItemEnabled: true };
        await window.tellam.call("Settings", "SavePosSettings", save);
        await window.tellam.call("Recharge", "Create", {
          memberId,
          rechargeAmt: 1000,
          payChannel: "cash",
          giftItems: [{ itemId: washId, times: 2 }],
        });
      },
      [memberId, washId],
    );
    // Choosing the member again reads the new grant.
    await tp.keyboard.press("F1");
    await chooseMember(tp);
    await addBySearch(tp, "xjc", "洗剪吹");
    await assertText(tp.locator(".pos-cart-gift"), "赠送自动（1 次）");
    await assertText(tp.locator(".pos-price-figures"), "赠送抵扣");
    await paidShown(tp, 0);
    await tp.screenshot({ path: shot("pos-gift.png") });
    await tp.keyboard.press("Control+Enter");
    await assertText(tp.locator(".pos-outcome"), "实付 ¥0.00");
    const bill = await mp.evaluate(async (id) => (await window.tellam.call("Bill", "List", { memberId: id })).list[0], memberId);
    assert.equal(bill.items[0].giftTimes, 1);
    await mp.evaluate(async () => {
      const pos = await window.tellam.call("Settings", "GetPosSettings");
      await window.tellam.call("Settings", "SavePosSettings", { layout: pos.layout, itemOrderByHabit: pos.itemOrderByHabit, giftItemEnabled: false });
    });
  });

  await step("a count card opens the till for its member and pays for the item, once per request", async () => {
    const washId = await itemId("洗剪吹");
    const cardId = await mp.evaluate(
      async ([memberId, washId]) => {
        window.__cardRequests = [];
        window.tellam.on("pos-times-card-checkout", (e) => window.__cardRequests.push({ sender: e.sender, data: e.data }));
        const card = await window.tellam.call("TimesCard", "Open", {
          memberId,
          duration: "permanent",
          itemIds: [washId],
          totalTimes: 5,
          amount: 10000,
          payChannel: "cash",
        });
        await window.tellam.call("Bill", "OpenPosWithTimesCard", card.id);
        return card.id;
      },
      [memberId, washId],
    );
    const requests = () => mp.evaluate(() => window.__cardRequests);
    await waitUntil(async () => (await requests()).length === 1, "the till's count-card request");
    const [{ sender, data }] = await requests();
    assert.deepEqual([data.memberId, data.itemId, data.cardId], [memberId, washId, cardId]);
    // The till window the program opened, with the request in its route.
    const route = `/pos?cardId=${cardId}&itemId=${washId}&memberId=${memberId}&requestId=${data.requestId}`;
    const cw = await s.open(sender, route, { width: 1080, height: 700 });
    const cp = cw.page;
    const dialog = cp.locator(".pos-card-dialog");
    await assertText(dialog.locator(".pos-card-option.chosen"), "剩余 5 次");
    await assertText(cp.locator(".pos-member-card"), "收银会员");
    await cp.screenshot({ path: shot("pos-times-card.png") });
    await cp.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });

    // Asked again while the till is open: the event brings a new request.
    await mp.evaluate((id) => window.tellam.call("Bill", "OpenPosWithTimesCard", id), cardId);
    await waitUntil(async () => (await requests()).length === 2, "the second request");
    await assertText(dialog.locator(".pos-card-option.chosen"), "剩余 5 次");
    await focused(cp, ".pos-card-list");
    await cp.keyboard.press("Enter");
    await assertText(cp.locator(".pos-outcome"), "已次卡结账");
    const bills = await mp.evaluate((id) => window.tellam.call("Bill", "List", { timesCardId: id }), cardId);
    assert.equal(bills.total, 1);
    assert.equal(bills.list[0].items[0].itemName, "洗剪吹");
    await cp.close();
    s.forget(cp);
    await mp.evaluate((name) => window.tellam.call("Window", "CloseOpenWindow", name).catch(() => {}), sender);
  });

  // A count-card checkout takes the uses it paid out of the cart, whatever
  // else the cart holds, so that the checkout key pressed next charges the
  // balance only for the rest.
  await step("after a count-card checkout the card's line leaves the cart and the checkout key books only the rest", async () => {
    const tp = till.page;
    const bills = async () => (await mp.evaluate((id) => window.tellam.call("Bill", "List", { memberId: id, pageSize: 100 }), memberId)).list;
    const lastBefore = Math.max(0, ...(await bills()).map((b) => b.id));
    const cases = [
      { name: "the card line alone", items: [["xjc", "洗剪吹"]], held: false, rest: [] },
      { name: "a resumed held order of the card line and another", items: [["xjc", "洗剪吹"], ["tf", "烫发"]], held: true, rest: ["烫发"] },
      { name: "the card line beside another item", items: [["tf", "烫发"], ["xjc", "洗剪吹"]], held: false, rest: ["烫发"] },
    ];
    for (const c of cases) {
      await tp.keyboard.press("F1");
      await chooseMember(tp);
      for (const [keys, name] of c.items) await addBySearch(tp, keys, name);
      if (c.held) {
        await tp.keyboard.press("F6");
        await assertText(tp.locator(".pos-cart-empty"), "购物车是空的");
        await tp.keyboard.press("F7");
        await assertText(tp.locator(".pos-held-dialog .pos-held-row.active"), "收银会员");
        await tp.keyboard.press("Enter");
        await assertText(tp.locator(".pos-resumed"), "来自挂单");
      }
      // The wash line is the selected one: F8 offers its card, Enter books one use.
      await tp.keyboard.press("F8");
      const dialog = tp.locator(".pos-card-dialog");
      await assertText(dialog.locator(".pos-card-item"), "洗剪吹");
      await assertText(dialog.locator(".pos-card-option.chosen"), "剩余");
      await focused(tp, ".pos-card-list");
      await tp.keyboard.press("Enter");
      await assertText(tp.locator(".pos-outcome"), "已次卡结账");
      await dialog.waitFor({ state: "hidden" });
      const lines = await tp.locator(".pos-cart-line").allInnerTexts();
      assert.ok(!lines.some((l) => l.includes("洗剪吹")), `${c.name}: the card's line left the cart (${lines})`);
      if (c.rest.length === 0) {
        // Nothing left to pay: the till starts over for the next customer.
        await assertText(tp.locator(".pos-cart-empty"), "购物车是空的");
        await assertText(tp.locator(".pos-member-walkin"), "散客");
        await tp.keyboard.press("Control+Enter");
      } else {
        await assertText(tp.locator(".pos-member-card"), "收银会员");
        await assertText(tp.locator(".pos-cart-line"), c.rest[0]);
        await tp.keyboard.press("Control+Enter");
        await assertText(tp.locator(".pos-outcome"), "已结账");
      }
    }
    // One card bill of one wash per cart, and a balance bill only for the rest.
    const booked = (await bills())
      .filter((b) => b.id > lastBefore)
      .sort((a, b) => a.id - b.id)
      .map((b) => [b.timesCardId > 0 ? "card" : "balance", b.items.map((i) => `${i.itemName}×${i.quantity}`).join(",")]);
    assert.deepEqual(booked, [
      ["card", "洗剪吹×1"],
      ["card", "洗剪吹×1"],
      ["balance", "烫发×1"],
      ["card", "洗剪吹×1"],
      ["balance", "烫发×1"],
    ]);
    const pending = await mp.evaluate(() => window.tellam.call("Bill", "ListPendingOrders"));
    assert.equal(pending.length, 0, "the resumed order was completed by the checkout of its rest");
  });

  await step("the member's records open their row menus: bills and card uses their bill's, recharges the cancel", async () => {
    const tp = till.page;
    await tp.keyboard.press("F1");
    await chooseMember(tp);
    assert.equal(await tp.locator(`.pos-member-card[data-context-menu="member-row-menu"][data-context-menu-data="${memberId}"]`).count(), 1);
    // The row menus are the program's: they open for windows it has, so the
    // detail windows are asked of it and shown in tabs of their names.
    const shownWindow = async (open, title) => {
      await (typeof open === "function" ? open() : mp.evaluate(open));
      return windowTitled(s.program, title);
    };
    const detailName = await shownWindow(`window.tellam.call("Member", "OpenDetailWindow", ${memberId})`, "会员详情 · 收银会员");
    const md = await s.open(detailName, `/member-detail/${memberId}`, { width: 900, height: 700 });
    const dp = md.page;
    const firstRow = (key) => dp.locator(`.md-list-${key} .el-table__body tr`).first();
    await firstRow("bills").waitFor();
    const billId = Number((await firstRow("bills").locator("td").first().innerText()).trim());
    const billMenu = await rightClickMenu(s.program, firstRow("bills").locator("td").nth(2), billId);
    assert.deepEqual(billMenu.items, ["查看账单详情"]);
    // The bill opens in its window, its member discount read in 折 as at the till.
    const billName = await shownWindow(() => billMenu.choose("查看账单详情"), `账单详情 · #${billId}`);
    const bd = await s.open(billName, `/bill-detail/${billId}`, { width: 800, height: 700 });
    await assertText(bd.page.locator(".bd-figures"), "9 折");
    assert.ok(!(await bd.page.locator(".bd-figures").innerText()).includes("%"), "no discount in per cent");
    await bd.page.close();
    s.forget(bd.page);

    await dp.locator(".md-tab-recharges").click();
    await firstRow("recharges").waitFor();
    const rechargeId = Number((await firstRow("recharges").locator("td").first().innerText()).trim());
    const recharge = await rightClickMenu(s.program, firstRow("recharges").locator("td").nth(1), rechargeId);
    assert.deepEqual(recharge.items, ["撤销充值"]);
    await recharge.choose("撤销充值");
    const dialog = dp.locator(".recharge-cancel");
    await assertText(dialog, `撤销充值 #${rechargeId}`);
    await dialog.getByRole("button", { name: "取消" }).click();
    await dialog.waitFor({ state: "hidden" });

    // The ledger names its types in words.
    await dp.locator(".md-tab-trades").click();
    await assertText(dp.locator(".md-list-trades"), "计次卡消费");
    assert.ok(!(await dp.locator(".md-list-trades").innerText()).includes("consume"), "no type keys in the ledger");
    await dp.screenshot({ path: shot("member-detail-trades.png") });
    await dp.close();
    s.forget(dp);

    const card = await mp.evaluate(async (id) => (await window.tellam.call("TimesCard", "List", { memberId: id })).list[0], memberId);
    const cardWindow = await shownWindow(`window.tellam.call("TimesCard", "OpenDetailWindow", ${card.id})`, `计次卡详情 · #${card.id}`);
    const cd = await s.open(cardWindow, `/times-card-detail/${card.id}`, { width: 900, height: 700 });
    const use = cd.page.locator(".tcd-usage .el-table__body tr").first();
    await use.waitFor();
    const useBill = Number((await use.locator("td").first().innerText()).trim());
    assert.deepEqual((await rightClickMenu(s.program, use.locator("td").nth(2), useBill)).items, ["查看账单详情"]);
    await cd.page.close();
    s.forget(cd.page);
    for (const name of [detailName, cardWindow, billName]) {
      await mp.evaluate((n) => window.tellam.call("Window", "CloseOpenWindow", n).catch(() => {}), name);
    }
    await tp.keyboard.press("F1");
    await tp.keyboard.press("Escape");
    await assertText(tp.locator(".pos-member-walkin"), "散客");
  });

  await step("a second till opened for another member keeps its own member and cart", async () => {
    const other = await mp.evaluate(async () => {
      const [level] = await window.tellam.call("MemberLevel", "List");
      return (await window.tellam.call("Member", "Create", { nickname: "第二位会员", phone: "13655550002", levelId: level.id })).id;
    });
    const second = await s.open("pos-2", `/pos?memberId=${other}`, { width: 1080, height: 700 });
    const sp = second.page;
    await assertText(sp.locator(".pos-member-card"), "第二位会员");
    await waitUntil(async () => !(await sp.evaluate(() => location.hash)).includes("?"), "the member left the address");
    await focused(sp, "[data-pos-search=member]");
    await sp.keyboard.press("F2");
    await addBySearch(sp, "tf", "烫发");
    // The first till still has its walk-in customer and its empty cart.
    await assertText(till.page.locator(".pos-member-walkin"), "散客");
    await assertText(till.page.locator(".pos-cart-empty"), "购物车是空的");
    await sp.close();
    s.forget(sp);
    await till.page.close();
    s.forget(till.page);
  });
}
