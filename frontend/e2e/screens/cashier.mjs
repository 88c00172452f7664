// A logout, and the cashier's login: the manager screens refuse it.
import assert from "node:assert/strict";
import { assertText, windowURL } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
}

export default async function cashier(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;

  await step("logging out empties the main window", async () => {
    await mp.locator(".user-button").click();
    await mp.locator(".el-dropdown-menu__item", { hasText: "退出登录" }).click();
    await mp.locator(".el-message-box").getByRole("button", { name: "退出" }).click();
    await assertText(mp.locator("main"), "未登录");
  });

  await step("the cashier logs in and the manager screens refuse it", async () => {
    const lp = (await s.loginWindow()).page;
    await lp.goto(windowURL(program, "login"));
    await lp.locator("input[name=username]").waitFor();
    await lp.fill("input[name=username]", "cashier1");
    await lp.fill("input[name=password]", "cash-123");
    await lp.press("input[name=password]", "Enter");
    await assertText(mp.locator(".user-button"), "cashier1");
    assert.equal(await mp.locator(".first-password").isVisible(), false, "no password prompt for a cashier");
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "系统" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "工作台" }).waitFor();
    const items = await mp.locator(".el-menu--popup:visible .el-menu-item").allInnerTexts();
    assert.ok(items.includes("工作台") && !items.includes("账号管理"), `cashier's system menu: ${items}`);
    await mp.evaluate(() => (location.hash = "#/admins"));
    await assertText(mp.locator(".admins-refused"), "仅店长可使用该功能");
    await mp.locator(".user-button").click();
    await mp.locator(".el-dropdown-menu:visible .el-dropdown-menu__item", { hasText: "退出登录" }).waitFor();
    const userItems = await mp.locator(".el-dropdown-menu:visible .el-dropdown-menu__item").allInnerTexts();
    assert.ok(!userItems.includes("系统设置"), `cashier's account menu: ${userItems}`);
    await mp.locator(".user-button").click();
    await mp.mouse.move(600, 500);
    await mp.locator(".el-dropdown-menu:visible").waitFor({ state: "hidden" });
    await mp.screenshot({ path: shot("main-window-cashier.png") });
  });
}
