// The member screens: the manager creates a member (a phone of ten digits
// is refused by the phone rule first), opens its detail window, adds and
// deducts points, edits its nickname and deletes another member; then a
// cashier without the contact permission sees the phone masked and still
// saves a nickname without touching the stored contact data.
import assert from "node:assert/strict";
import { assertText, logInAs as logInAsAccount, rightClickMenu, waitUntil, windowTitled } from "../lib.mjs";

// Account 1 is logged in; the cashier exists.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
}

const phoneRule = "手机号格式不正确（必须为11位数字且以1开头）";

export default async function members(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let memberId = 0;

  const logInAs = (username, password, shown) => logInAsAccount(s, username, password, shown);
  const getMember = (id) => mp.evaluate((id) => window.tellam.call("Member", "Get", id), id);
  const table = mp.locator(".members-table");
  const row = (text) => table.locator(".el-table__body tr", { hasText: text });

  await step("the manager opens the members page and asks for a new member", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "会员" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "会员管理" }).click();
    await assertText(mp.locator(".members-foot"), "共 0 位会员");
    await mp.locator(".members-search input").fill("13900");
    await mp.locator(".members-create").click();
    await windowTitled(s.program, "新增会员");
  });

  await step("the new-member window takes the search text and refuses a ten-digit phone", async () => {
    const create = await s.open("w-member-create", "/member-create?prefill=13900", { width: 520, height: 520 });
    const cp = create.page;
    await cp.waitForFunction(() => document.querySelector("input[name=phone]")?.value === "13900");
    await cp.locator("input[name=phone]").fill("1390000111");
    await cp.locator("input[name=nickname]").fill("王小明");
    await cp.getByRole("button", { name: "保存" }).click();
    const phoneItem = cp.locator(".el-form-item", { has: cp.locator("input[name=phone]") });
    await assertText(phoneItem.locator(".el-form-item__error"), phoneRule);
    await cp.screenshot({ path: shot("member-create-refused.png") });
    // The window fits its form; made smaller, it keeps 保存 in view.
    const saveInside = async (height) => {
      const box = await cp.getByRole("button", { name: "保存" }).boundingBox();
      return box !== null && box.y >= 0 && box.y + box.height <= height;
    };
    assert.ok(await saveInside(520), "保存 inside the window at its size");
    await cp.setViewportSize({ width: 480, height: 380 });
    await waitUntil(() => saveInside(380), "保存 in view in a smaller window");
    await cp.setViewportSize({ width: 520, height: 520 });
    await cp.locator("input[name=phone]").fill("13900001111");
    await cp.getByRole("button", { name: "保存" }).click();
    await waitUntil(() => create.ops.includes("close"), "the new-member window closed itself");
    await cp.close();
    s.forget(cp);
    // The list heard "member-saved" and shows the new member in full.
    await mp.locator(".members-search input").fill("");
    await assertText(row("王小明"), "13900001111");
    memberId = Number((await row("王小明").locator("td").first().innerText()).trim());
    assert.ok(memberId > 0);
  });

  await step("the detail window adds and deducts points, and a deduction of nothing is refused", async () => {
    await row("王小明").getByRole("button", { name: "详情" }).click();
    await windowTitled(s.program, "会员详情 · 王小明");
    const detail = await s.open("w-member-detail", `/member-detail/${memberId}`, { width: 900, height: 700 });
    const dp = detail.page;
    await assertText(dp.locator(".md-phone"), "13900001111");
    await assertText(dp.locator(".md-points"), "0");
    const dialog = dp.locator(".md-points-dialog");

    await dp.locator(".md-points-add").click();
    await dialog.locator("input[name=points]").fill("50");
    await dialog.locator("input[name=reason]").fill("活动赠送");
    await dialog.locator(".md-points-save").click();
    await assertText(dp.locator(".md-points"), "50");

    await dp.locator(".md-points-deduct").click();
    await dialog.locator("input[name=points]").fill("0");
    await dialog.locator(".md-points-save").click();
    await waitUntil(async () => (await dialog.locator(".el-form-item__error").count()) === 2, "both fields refused");
    await assertText(dialog.locator(".el-form-item__error"), "扣除原因");
    await dialog.locator("input[name=points]").fill("20");
    await dialog.locator("input[name=reason]").fill("兑换礼品");
    await dialog.locator(".md-points-save").click();
    await assertText(dp.locator(".md-points"), "30");
    await assertText(dp.locator(".md-tab-points"), "积分记录 2");
    await assertText(dp.locator(".md-list-points"), "兑换礼品");
    await dp.screenshot({ path: shot("member-detail.png") });
    s.detailOfMember = detail;
  });

  await step("the edit window saves a new nickname and the detail window follows", async () => {
    const edit = await s.open("w-member-edit", `/member-edit/${memberId}`, { width: 520, height: 520 });
    const ep = edit.page;
    await ep.waitForFunction(() => document.querySelector("input[name=nickname]")?.value === "王小明");
    await ep.locator("input[name=nickname]").fill("王晓明");
    await ep.getByRole("button", { name: "保存" }).click();
    await waitUntil(() => edit.ops.includes("close"), "the edit window closed itself");
    await ep.close();
    s.forget(ep);
    await assertText(s.detailOfMember.page.locator(".md-profile"), "王晓明");
    await assertText(row("王晓明"), "13900001111");
  });

  await step("a right click anywhere on a member row shows the member row menu, and 会员充值 opens the recharge window for that member", async () => {
    const balanceCell = row("王晓明").locator("td").nth(4);
    const menu = await rightClickMenu(s.program, balanceCell, memberId);
    assert.deepEqual(menu.items, ["会员充值", "会员提现", "-", "编辑会员", "查看详情", "-", "会员结账", "-", "计次卡开卡", "开始计时服务"]);
    await menu.choose("会员充值");
    const name = await windowTitled(s.program, "会员充值");
    // Shown, the window takes the member the menu is chosen for next.
    const rw = await s.open(name, "/recharge", { width: 1080, height: 700 });
    const rp = rw.page;
    await rp.locator(".rw-search input").waitFor();
    await (await rightClickMenu(s.program, row("王晓明").locator("td").nth(1), memberId)).choose("会员充值");
    await assertText(rp.locator(".rw-member-card"), "王晓明");
    // The member card there carries the same menu.
    assert.equal(await rp.locator(`.rw-member-card[data-context-menu="member-row-menu"][data-context-menu-data="${memberId}"]`).count(), 1);
    await rp.close();
    s.forget(rp);
    await mp.evaluate((n) => window.tellam.call("Window", "CloseOpenWindow", n).catch(() => {}), name);
  });

  await step("a member is deleted from its detail window", async () => {
    const other = await mp.evaluate(async () => {
      const levels = await window.tellam.call("MemberLevel", "List");
      return (await window.tellam.call("Member", "Create", { phone: "13900002222", nickname: "临时会员", levelId: levels[0].id })).id;
    });
    const detail = await s.open("w-member-detail-2", `/member-detail/${other}`, { width: 900, height: 700 });
    const dp = detail.page;
    await assertText(dp.locator(".md-profile"), "临时会员");
    await dp.locator(".md-delete").click();
    await dp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
    await waitUntil(() => detail.ops.includes("close"), "the detail window closed itself");
    await dp.close();
    s.forget(dp);
    await assertText(mp.locator(".members-foot"), "共 1 位会员");
    const gone = await mp.evaluate((id) => window.tellam.call("Member", "Get", id).then(() => "", (e) => e.message), other);
    assert.equal(gone, "会员不存在");
  });

  await step("a cashier without the contact permission sees the phone masked and saves a nickname", async () => {
    await s.detailOfMember.page.close();
    s.forget(s.detailOfMember.page);
    await logInAs("cashier1", "cash-123", "cashier1");
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "会员" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "会员管理" }).click();
    await assertText(row("王晓明"), "139****1111");
    assert.ok(!(await row("王晓明").innerText()).includes("13900001111"), "no full phone for the cashier");
    const edit = await s.open("w-member-edit-cashier", `/member-edit/${memberId}`, { width: 520, height: 520 });
    const ep = edit.page;
    await ep.waitForFunction(() => document.querySelector("input[name=phone]")?.value === "139****1111");
    assert.equal(await ep.locator("input[name=phone]").isDisabled(), true, "the masked phone cannot be edited");
    await ep.locator("input[name=nickname]").fill("小明");
    await ep.screenshot({ path: shot("member-edit-masked.png") });
    await ep.getByRole("button", { name: "保存" }).click();
    await waitUntil(() => edit.ops.includes("close"), "the edit window closed itself");
    await ep.close();
    s.forget(ep);
    const stored = await getMember(memberId);
    assert.equal(stored.nickname, "小明");
    assert.equal(stored.phone, "13900001111", "the stored phone is kept");
    await assertText(row("小明"), "139****1111");
    await mp.screenshot({ path: shot("main-window-members-cashier.png") });
  });
}
