import assert from "node:assert/strict";
import { standInNotifications } from "./messages.mjs";

// One window of the program shown in a browser tab (the bridge tells the
// tab which window it stands for).
async function openWindow(context, program, name, route, size, prepare) {
  const page = await context.newPage();
  await page.setViewportSize(size);
  const calls = prepare ? await prepare(page) : [];
  const problems = [];
  // What the page asked of its own window (show, close, …).
  const ops = [];
  page.on("request", (r) => {
    if (r.url().endsWith("/bridge/window")) ops.push(JSON.parse(r.postData() || "{}").op);
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error" && /Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
  });
  await page.goto(`${program.url}/?window=${encodeURIComponent(name)}#${route}`);
  return { page, problems, calls, ops };
}

// Runs the steps in order and stops at the first that fails (every later
// step builds on the earlier ones); `tally` counts them.
export async function scenario({ program, context, initialPassword, shot, tally }) {
  const windows = [];
  const step = async (title, fn) => {
    const started = Date.now();
    try {
      await fn();
      tally.passed += 1;
      console.log("ok  ", title, `(${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (err) {
      tally.failed += 1;
      console.error("FAIL", title);
      // What each window showed when the step failed.
      for (const w of windows) {
        const name = new URL(w.page.url()).searchParams.get("window") || "page";
        await w.page.screenshot({ path: shot(`failure-${name}.png`) }).catch(() => {});
      }
      throw err;
    }
  };

  // The bridge's cookie first.
  const first = await context.newPage();
  await first.goto(`${program.url}/?token=${program.token}`);
  await first.close();

  const login = await openWindow(context, program, "login", "/login", { width: 400, height: 440 });
  windows.push(login);
  let settings;
  const lp = login.page;

  await step("the login window offers the seeded account with the cursor in the password field", async () => {
    const username = lp.locator("input[name=username]");
    await username.waitFor();
    await lp.waitForFunction(() => document.querySelector("input[name=username]")?.value === "admin");
    await lp.waitForFunction(() => document.activeElement?.getAttribute("name") === "password");
    await lp.screenshot({ path: shot("login-window.png") });
    assert.deepEqual(login.ops, ["show"], "the login page shows its own window once loaded");
  });

  await step("each validation message is shown at its field", async () => {
    await lp.fill("input[name=username]", "ab");
    await lp.press("input[name=username]", "Enter");
    await lp.waitForFunction(() => document.activeElement?.getAttribute("name") === "password");
    assert.equal(await lp.locator(".el-form-item__error").count(), 0, "Enter in the account field only moves on");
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
    await waitUntil(() => login.ops.includes("close"), "the login page closes its window after the login");
  });

  const main = await openWindow(context, program, "main", "/", { width: 1366, height: 768 });
  const mp = main.page;
  windows.push(main);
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

  await step("the spare window reports ready and takes the settings page when it is opened", async () => {
    // The pool makes its spare ("w1") 3 s after the login; a real spare loads
    // the page at "/warmup" right after it is made and the program logs when
    // it has heard from it. A tab that loads before the spare exists reports
    // in vain, so it loads again until the program has taken it.
    const spare = await openWindow(context, program, "w1", "/warmup", { width: 980, height: 720 });
    windows.push(spare);
    await waitUntil(
      async () => {
        if (spareReported(program, "w1")) return true;
        await spare.page.reload();
        await spare.page.getByText("加载中").waitFor();
        return spareReported(program, "w1");
      },
      "the program takes the w1 tab as its spare window",
      30000,
      1000,
    );
    await mp.locator(".user-button").click();
    await mp.locator(".el-dropdown-menu__item", { hasText: "系统设置" }).click();
    await spare.page.locator(".settings-tabs").waitFor({ timeout: 30000 });
    const tabs = await spare.page.locator(".el-tabs__item").allInnerTexts();
    assert.ok(tabs.includes("售后时限") && tabs.includes("门店信息"), `account 1's tabs: ${tabs}`);
    settings = spare.page;
  });

  await step("the open-windows list shows the settings window", async () => {
    await mp.locator("button[aria-label='已打开的窗口']").click();
    await assertText(mp.locator(".open-windows"), "系统设置");
    await mp.mouse.click(700, 600);
  });

  await step("a saved layout mode changes the main window at once", async () => {
    await settings.locator(".el-tabs__item", { hasText: "偏好设置" }).click();
    await settings.locator(".el-radio", { hasText: "混合菜单" }).click();
    await settings.locator("#section-appearance").getByRole("button", { name: "保存" }).click();
    await mp.locator(".main-sidenav").waitFor();
    await mp.screenshot({ path: shot("main-window-mix.png") });
    await settings.locator(".el-radio", { hasText: "顶部菜单" }).click();
    await settings.locator("#section-appearance").getByRole("button", { name: "保存" }).click();
    await mp.locator(".main-sidenav").waitFor({ state: "hidden" });
  });

  await step("a menu shortcut is recorded by pressing it, a plain key is refused", async () => {
    await settings.locator(".el-tabs__item", { hasText: "快捷键" }).click();
    const row = settings.locator("#section-menu .el-form-item", { hasText: "账号管理" });
    const field = row.locator(".key-capture");
    await field.click();
    await assertText(field, "请按下组合键");
    await settings.keyboard.press("a");
    await assertText(row, "要和 Ctrl / Alt / Shift 一起按");
    await settings.keyboard.press("Control+Shift+K");
    await assertText(field, "Ctrl+Shift+K");
    await settings.locator("#section-menu").getByRole("button", { name: "保存" }).click();
    await assertText(settings.locator(".el-message--success"), "菜单快捷键已保存");
    await assertText(settings.locator("#section-menu .el-form-item", { hasText: "账号管理" }), "恢复默认");
  });

  await step("the store name reaches the main window's title", async () => {
    await settings.locator(".el-tabs__item", { hasText: "门店信息" }).click();
    await settings.locator("input[name=name]").fill("禾岚测试店");
    await settings.locator("#section-store").getByRole("button", { name: "保存" }).click();
    await assertText(mp.locator(".tl-titlebar-title"), "禾岚测试店");
    await settings.screenshot({ path: shot("settings-window.png") });
  });

  await step("closing the settings window takes it off the open-windows list", async () => {
    await settings.locator(".tl-winbtn-close").click();
    await mp.locator("button[aria-label='已打开的窗口']").click();
    await assertText(mp.locator(".open-windows"), "没有打开的窗口");
    await mp.mouse.click(700, 600);
    // The browser keeps few connections per site: a tab whose window is
    // gone gives its event stream back.
    await settings.close();
    windows.splice(windows.findIndex((w) => w.page === settings), 1);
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

  await step("the message centre of the program lists its messages, none so far", async () => {
    const centre = await openWindow(context, program, "w-centre", "/notifications", { width: 800, height: 700 });
    windows.push(centre);
    await assertText(centre.page.locator(".nc-list"), "暂无消息");
    await centre.page.close();
    windows.splice(windows.indexOf(centre), 1);
  });

  await step("the message centre shows message texts as text and runs a message's buttons", async () => {
    const centre = await openWindow(context, program, "w-centre", "/notifications", { width: 800, height: 700 }, standInNotifications);
    windows.push(centre);
    const cp = centre.page;
    const item = cp.locator(".nc-item", { hasText: "会员张三" });
    await assertText(item.locator(".nc-content"), '<img src="x" onerror="window.__pwned=1"><b>剩余 2 次</b>');
    assert.equal(await item.locator(".nc-content img, .nc-content b").count(), 0, "no markup from a message");
    assert.equal(await cp.evaluate(() => window.__pwned), undefined);
    await item.getByRole("button", { name: "查看会员" }).click();
    await assertText(cp.locator(".el-message--error"), "该功能尚未开放");
    assert.deepEqual(
      centre.calls.filter((c) => c.method === "MarkRead").map((c) => c.arg),
      [7],
      "a message's button marks it read first",
    );
    await cp.locator(".nc-item", { hasText: "新版本" }).getByRole("button", { name: "新功能" }).click();
    await assertText(cp.locator(".el-message--warning"), "该消息包含暂不支持的操作，请升级客户端");
    await cp.locator(".el-radio-button", { hasText: "未读" }).click();
    await cp.waitForFunction(() => document.querySelectorAll(".nc-item").length === 0);
    const lists = centre.calls.filter((c) => c.method === "List");
    assert.deepEqual(lists.at(-1).arg, { page: 1, pageSize: 10, isRead: false });
    await cp.locator(".el-radio-button", { hasText: "全部" }).click();
    await cp.locator(".nc-item").first().waitFor();
    await cp.screenshot({ path: shot("message-centre.png") });
    assert.deepEqual(centre.problems, []);
    await cp.close();
    windows.splice(windows.indexOf(centre), 1);
  });

  await step("the message detail window reads an unread message when it opens it", async () => {
    const detail = await openWindow(context, program, "w-detail", "/notification-detail/7", { width: 520, height: 660 }, standInNotifications);
    windows.push(detail);
    await assertText(detail.page.locator(".nd-title"), "会员张三的计次卡即将到期");
    await detail.page.waitForFunction(() => document.querySelector(".nd-meta")?.textContent?.includes("已读"));
    assert.deepEqual(
      detail.calls.map((c) => c.method).filter((m) => m === "Get" || m === "MarkRead"),
      ["Get", "MarkRead"],
    );
    await detail.page.screenshot({ path: shot("message-detail.png") });
  });

  await step("no page had a script error or broke its content policy", async () => {
    assert.deepEqual(windows.flatMap((w) => w.problems), []);
  });
}

function spareReported(program, name) {
  return program.logRecords().some((r) => r.msg === "预设窗口已就绪" && r.window === name);
}

async function assertText(locator, text) {
  await locator.first().waitFor({ timeout: 30000 });
  const deadline = Date.now() + 30000;
  let got = "";
  while (Date.now() < deadline) {
    got = (await locator.allInnerTexts()).join("|");
    if (got.includes(text)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`expected "${text}", found "${got}"`);
}

// Polls `done` (which may be async) until it holds or `timeout` ms pass.
async function waitUntil(done, what, timeout = 30000, every = 100) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (await done()) return;
    await new Promise((r) => setTimeout(r, every));
  }
  assert.fail(`gave up waiting: ${what}`);
}
