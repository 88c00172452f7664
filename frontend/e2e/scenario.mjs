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

export async function scenario({ program, context, initialPassword, shot }) {
  let passed = 0;
  let failed = 0;
  const step = async (title, fn) => {
    try {
      await fn();
      passed += 1;
      console.log("ok  ", title);
    } catch (err) {
      failed += 1;
      console.error("FAIL", title, "\n", err && err.stack ? err.stack : err);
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

  for (const p of [login]) assert.deepEqual(p.problems, [], "no script errors or policy violations");
  return { passed, failed };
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
