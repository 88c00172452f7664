import assert from "node:assert/strict";

// One window of the program shown in a browser tab (the bridge tells the
// tab which window it stands for).
async function openWindow(context, program, name, route, size) {
  const page = await context.newPage();
  await page.setViewportSize(size);
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error" && /Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
  });
  await page.goto(`${program.url}/?window=${encodeURIComponent(name)}#${route}`);
  return { page, problems };
}

// Runs the steps in order and stops at the first that fails (every later
// step builds on the earlier ones); `tally` counts them.
export async function scenario({ program, context, initialPassword, shot, tally }) {
  const step = async (title, fn) => {
    try {
      await fn();
      tally.passed += 1;
      console.log("ok  ", title);
    } catch (err) {
      tally.failed += 1;
      console.error("FAIL", title);
      throw err;
    }
  };

  // The bridge's cookie first.
  const first = await context.newPage();
  await first.goto(`${program.url}/?token=${program.token}`);
  await first.close();

  const login = await openWindow(context, program, "login", "/login", { width: 400, height: 440 });
  const lp = login.page;

  await step("the login window offers the seeded account with the cursor in the password field", async () => {
    const username = lp.locator("input[name=username]");
    await username.waitFor();
    await lp.waitForFunction(() => document.querySelector("input[name=username]")?.value === "admin");
    await lp.waitForFunction(() => document.activeElement?.getAttribute("name") === "password");
    await lp.screenshot({ path: shot("login-window.png") });
  });

  await step("each validation message is shown at its field", async () => {
    await lp.fill("input[name=username]", "ab");
    await lp.fill("input[name=password]", "123");
    await lp.press("input[name=password]", "Enter");
    const userItem = lp.locator(".el-form-item", { has: lp.locator("input[name=username]") });
    const passItem = lp.locator(".el-form-item", { has: lp.locator("input[name=password]") });
    await assertText(userItem.locator(".el-form-item__error"), "用户名长度必须至少为3个字符");
    await assertText(passItem.locator(".el-form-item__error"), "密码长度必须至少为6个字符");
  });

  await step("a wrong password is refused in plain words", async () => {
    await lp.fill("input[name=username]", "admin");
    await lp.fill("input[name=password]", "wrong-password");
    await lp.press("input[name=password]", "Enter");
    await assertText(lp.locator(".el-alert--error"), "用户名或密码错误");
  });

  await step("account 1 logs in with the initial password", async () => {
    await lp.fill("input[name=username]", "admin");
    await lp.fill("input[name=password]", initialPassword);
    await lp.press("input[name=password]", "Enter");
    await lp.waitForFunction(() => document.querySelector(".el-alert--error") === null);
  });

  const main = await openWindow(context, program, "main", "/", { width: 1366, height: 768 });
  const mp = main.page;
  const newPassword = "Counter2024";

  await step("the main window offers the first password change once, and it succeeds", async () => {
    const prompt = mp.locator(".first-password");
    await prompt.waitFor();
    await prompt.locator("input[name=oldPassword]").fill("wrong-one");
    await prompt.locator("input[name=newPassword]").fill(newPassword);
    await prompt.locator("input[name=confirmPassword]").fill(newPassword);
    await prompt.getByRole("button", { name: "确认修改" }).click();
    await assertText(prompt.locator(".el-form-item__error"), "旧密码不正确");
    await prompt.locator("input[name=oldPassword]").fill(initialPassword);
    await prompt.getByRole("button", { name: "确认修改" }).click();
    await prompt.waitFor({ state: "hidden" });
    await assertText(mp.locator(".el-message--success"), "密码已修改");
    await mp.locator(".el-message").first().waitFor({ state: "hidden" });
    await mp.screenshot({ path: shot("main-window.png") });
  });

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

  await step("logging out empties the main window", async () => {
    await mp.locator(".user-button").click();
    await mp.locator(".el-dropdown-menu__item", { hasText: "退出登录" }).click();
    await mp.locator(".el-message-box").getByRole("button", { name: "退出" }).click();
    await assertText(mp.locator("main"), "未登录");
  });

  await step("the cashier logs in and the manager screens refuse it", async () => {
    await lp.goto(`${program.url}/?window=login#/login`);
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

  await step("no page had a script error or broke its content policy", async () => {
    assert.deepEqual([...login.problems, ...main.problems], []);
  });
}

async function assertText(locator, text) {
  await locator.first().waitFor({ timeout: 10000 });
  const deadline = Date.now() + 10000;
  let got = "";
  while (Date.now() < deadline) {
    got = (await locator.allInnerTexts()).join("|");
    if (got.includes(text)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`expected "${text}", found "${got}"`);
}
