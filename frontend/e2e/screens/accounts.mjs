// Account management: account 1 creates a cashier.
import { assertText } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function accounts(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  await step("account 1 creates a cashier in account management", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "系统" }).hover();
    await mp.locator(".el-menu--popup .el-menu-item", { hasText: "账号管理" }).click();
    await mp.getByRole("button", { name: "新增账号" }).click();
    const dialog = mp.locator(".el-dialog", { hasText: "新增账号" });
    await dialog.locator("input[name=username]").fill("cashier1");
    await dialog.locator("input[name=password]").fill("cash-123");
    await dialog.locator("input[name=phone]").fill("123");
    await dialog.getByRole("button", { name: "创建" }).click();
    await assertText(dialog.locator(".el-form-item__error"), "手机号");
    await dialog.locator("input[name=phone]").fill("13800138000");
    await dialog.getByRole("button", { name: "创建" }).click();
    await dialog.waitFor({ state: "hidden" });
    await assertText(mp.locator(".admins-table"), "cashier1");
    await mp.screenshot({ path: shot("main-window-accounts.png") });
  });
}
