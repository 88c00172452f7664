// The recharge packs: account 1 sets up the packs the recharge window offers
// ("充100送10" stays, enabled), edits, switches, reorders and prunes them.
import assert from "node:assert/strict";
import { callTool, connectorEnv } from "../connector.mjs";
import { assertText, waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.account1();

// The AI connector's step opens the new-pack form through it.
export const env = connectorEnv;

export default async function packs(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const table = mp.locator(".packs-table");
  const row = (name) => table.locator(".el-table__body tr", { hasText: name });
  const names = async () => (await table.locator(".el-table__body tr td:nth-child(2)").allInnerTexts()).map((t) => t.trim());
  const isOn = async (name) => (await row(name).locator(".el-switch").getAttribute("class")).includes("is-checked");

  async function create(name, recharge, gift = "") {
    await mp.getByRole("button", { name: "新增套餐" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增充值套餐" });
    await dialog.locator("input[name=name]").fill(name);
    await dialog.locator("input[name=rechargeAmt]").fill(recharge);
    await dialog.locator("input[name=giftAmt]").fill(gift);
    await dialog.getByRole("button", { name: "保存" }).click();
    return dialog;
  }

  await step("account 1 sets up the recharge packs, amounts typed in yuan", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "系统" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "充值套餐" }).click();
    await assertText(table, "还没有充值套餐");

    const blank = await create("   ", "100", "10");
    await assertText(blank.locator(".el-form-item__error"), "名称为必填字段");
    await blank.locator("input[name=name]").fill("充100送10");
    await blank.locator("input[name=rechargeAmt]").fill("100.001");
    await blank.getByRole("button", { name: "保存" }).click();
    await assertText(blank.locator(".el-form-item__error"), "最多两位小数");
    await blank.locator("input[name=rechargeAmt]").fill("100");
    await blank.getByRole("button", { name: "保存" }).click();
    await blank.waitFor({ state: "hidden" });

    await (await create("充200送30", "200", "30")).waitFor({ state: "hidden" });
    await assertText(row("充100送10"), "110.00");
    await assertText(row("充200送30"), "230.00");
    assert.deepEqual(await names(), ["充100送10", "充200送30"]);

    const twice = await create("充100送10", "1");
    await assertText(mp.locator(".el-message--error"), "已存在同名充值套餐");
    await twice.getByRole("button", { name: "取消" }).click();
    await twice.waitFor({ state: "hidden" });
  });

  await step("the packs are edited, switched, reordered and one deleted", async () => {
    await row("充200送30").getByRole("button", { name: "编辑" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "编辑充值套餐" });
    assert.equal(await dialog.locator("input[name=rechargeAmt]").inputValue(), "200.00");
    assert.equal(await dialog.locator("input[name=giftAmt]").inputValue(), "30.00");
    await dialog.locator("input[name=name]").fill("充200送40");
    await dialog.locator("input[name=giftAmt]").fill("40");
    await dialog.getByRole("button", { name: "保存" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(row("充200送40"), "240.00");

    await row("充100送10").locator(".el-switch").click();
    await waitUntil(async () => !(await isOn("充100送10")), "充100送10 off");
    await row("充100送10").locator(".el-switch").click();
    await waitUntil(() => isOn("充100送10"), "充100送10 on again");

    await row("充200送40").getByRole("button", { name: "上移" }).click();
    await waitUntil(async () => (await names()).join() === "充200送40,充100送10", "充200送40 moved up");

    await row("充200送40").getByRole("button", { name: "删除" }).click();
    await mp.locator(".el-message-box").getByRole("button", { name: "删除" }).click();
    await waitUntil(async () => (await names()).join() === "充100送10", "the pack is gone");
    await assertText(row("充100送10"), "100.00");
    assert.ok(await isOn("充100送10"));
    await mp.screenshot({ path: shot("main-window-packs.png") });
  });

  await step("the AI connector opens the new-pack form filled in, and a second call keeps what the operator typed", async () => {
    const audits = () => s.program.logRecords().filter((r) => r.msg === "连接器打开窗口").length;
    const ask = { page: "packs", action: "create", name: "充 500 送 60", rechargeAmtCents: 50000, giftAmtCents: 6000 };
    const first = await callTool(s.env, "open_main_page", ask);
    assert.equal(first.isError, false, JSON.stringify(first));
    assert.equal(first.structuredContent.window, "新增充值套餐");
    await waitUntil(() => audits() === 1, "one audit line");

    const dialog = mp.locator(".el-dialog", { hasText: "新增充值套餐" });
    await dialog.waitFor();
    const value = (name) => dialog.locator(`input[name=${name}]`).inputValue();
    assert.equal(await value("name"), "充 500 送 60");
    assert.equal(await value("rechargeAmt"), "500.00");
    assert.equal(await value("giftAmt"), "60.00");
    await mp.screenshot({ path: shot("main-window-pack-from-connector.png") });

    await dialog.locator("input[name=name]").fill("充 500 送 80");
    await dialog.locator("input[name=giftAmt]").fill("80");
    // The main page's own listener comes first: once this one has heard
    // the route, the page has taken it.
    await mp.evaluate(() => {
      window.e2eRoutes = [];
      window.tellam.on("menu-navigate", (e) => window.e2eRoutes.push(e.data));
    });
    await callTool(s.env, "open_main_page", ask);
    await waitUntil(async () => (await mp.evaluate(() => window.e2eRoutes.length)) === 1, "the second request taken");
    assert.equal(await value("name"), "充 500 送 80");
    assert.equal(await value("giftAmt"), "80");
    assert.equal(await value("rechargeAmt"), "500.00");
    await waitUntil(() => audits() === 2, "a second audit line");
    await dialog.getByRole("button", { name: "取消" }).click();
    await dialog.waitFor({ state: "hidden" });
  });
}
