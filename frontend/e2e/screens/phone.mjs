// Phone access: switched on in the settings window, a QR code made in
// account management for the cashier "mobile2", and the phone pages on a
// phone-sized touch browser: the code logs one phone in once, a password
// login trims the name, logout ends the session; a manager other than
// account 1 gets no code for account 1.
import assert from "node:assert/strict";
import { assertText, freePort, logInAs, startPhones } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function phone(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  let settings;
  let ticketUrl = "";
  let phones;
  const pages = [];
  const newPhone = async () => {
    const page = await phones.newPhone();
    pages.push(page);
    return page;
  };

  try {
    await step("phone access is switched on in the settings window and shows its address", async () => {
      settings = await s.open("w-settings-phone", "/settings", { width: 980, height: 720 });
      const sp = settings.page;
      await sp.locator(".el-tabs__item", { hasText: "外部连接" }).click();
      const section = sp.locator("#section-mobile");
      await assertText(section, "未运行");
      await section.locator("input[name=mobilePort]").fill(String(port));
      await section.locator(".el-switch").first().click();
      await section.getByRole("button", { name: "保存" }).click();
      await assertText(section.locator(".mobile-state"), "运行中");
      await assertText(section.locator(".mobile-url"), base);
      await section.locator(".qr-code svg path").waitFor();
      await sp.screenshot({ path: shot("settings-phone-access.png") });
    });

    await step("account 1 makes a phone login code for the cashier mobile2", async () => {
      await mp.locator(".main-topnav .el-sub-menu", { hasText: "系统" }).hover();
      await mp.locator(".el-menu--popup .el-menu-item", { hasText: "账号管理" }).click();
      await mp.getByRole("button", { name: "新增账号" }).click();
      const create = mp.locator(".el-dialog", { hasText: "新增账号" });
      await create.locator("input[name=username]").fill("mobile2");
      await create.locator("input[name=password]").fill("mobile-22");
      await create.getByRole("button", { name: "创建" }).click();
      await create.waitFor({ state: "hidden" });
      const row = mp.locator(".admins-table .el-table__row", { hasText: "mobile2" });
      await row.getByRole("button", { name: "手机登录二维码" }).click();
      const dialog = mp.locator(".el-dialog", { hasText: "手机登录二维码" });
      await dialog.locator(".qr-code svg path").waitFor();
      await assertText(dialog.locator(".ticket-left"), "后失效");
      ticketUrl = (await dialog.locator(".ticket-url").innerText()).trim();
      assert.match(ticketUrl, new RegExp(`^${base}/#/t\\?ticket=[A-Za-z0-9_-]{43}$`));
      await mp.screenshot({ path: shot("main-window-phone-code.png") });
      await dialog.locator(".el-dialog__headerbtn").click();
      await dialog.waitFor({ state: "hidden" });
    });

    await step("the code logs one phone in, and a second use is refused", async () => {
      phones = await startPhones();
      const first = await newPhone();
      await first.goto(ticketUrl);
      await assertText(first.locator(".home-account"), "mobile2");
      await assertText(first.locator(".home-role"), "收银员");
      await first.screenshot({ path: shot("phone-home.png") });
      const second = await newPhone();
      await second.goto(ticketUrl);
      await assertText(second.locator(".login-failure"), "二维码已失效，请在电脑端重新生成");
      assert.ok(second.url().endsWith("/#/login"), second.url());
      await second.screenshot({ path: shot("phone-ticket-refused.png") });
    });

    await step("a phone logs in by password with its name trimmed, and logs out", async () => {
      const p = pages[1];
      await p.locator("input[name=username]").fill("mobile2");
      await p.locator("input[name=password]").fill("wrong-pass");
      await p.getByRole("button", { name: "登录" }).tap();
      await assertText(p.locator(".login-failure"), "用户名或密码错误");
      await p.locator("input[name=username]").fill(" mobile2 ");
      await p.locator("input[name=password]").fill("mobile-22");
      await p.getByRole("button", { name: "登录" }).tap();
      await assertText(p.locator(".home-username"), "mobile2");
      await p.getByRole("button", { name: "退出登录" }).tap();
      await p.locator("input[name=username]").waitFor();
      // The session is gone: the home page sends the phone back.
      await p.goto(`${base}/#/home`);
      await p.locator("input[name=username]").waitFor();
      assert.ok(p.url().endsWith("/#/login"), p.url());
      await p.screenshot({ path: shot("phone-login.png") });
    });

    await step("a manager other than account 1 gets no code for account 1", async () => {
      await mp.getByRole("button", { name: "新增账号" }).click();
      const create = mp.locator(".el-dialog", { hasText: "新增账号" });
      await create.locator("input[name=username]").fill("manager9");
      await create.locator("input[name=password]").fill("manager-9");
      await create.locator("label", { hasText: "店长" }).click();
      await create.getByRole("button", { name: "创建" }).click();
      await create.waitFor({ state: "hidden" });
      await logInAs(s, "manager9", "manager-9", "manager9");
      await mp.locator(".main-topnav .el-sub-menu", { hasText: "系统" }).hover();
      await mp.locator(".el-menu--popup .el-menu-item", { hasText: "账号管理" }).click();
      const founder = mp.locator(".admins-table .el-table__row", { hasText: "创始人" });
      await founder.getByRole("button", { name: "手机登录二维码" }).click();
      await assertText(mp.locator(".el-message"), "只有系统管理员本人可以生成该账号的登录二维码");
      assert.equal(await mp.locator(".el-dialog:visible", { hasText: "手机登录二维码" }).count(), 0);
      await mp.screenshot({ path: shot("main-window-phone-code-refused.png") });
    });

    await step("the phone pages had no script error and broke no content policy", async () => {
      assert.deepEqual(phones.problems, []);
    });
  } finally {
    if (settings) {
      await settings.page.close().catch(() => {});
      s.forget(settings.page);
    }
    if (phones) await phones.close();
  }
}
