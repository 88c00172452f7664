// The login window: the seeded account offered, validation at each field,
// a refused password, and the first login of account 1. The window is
// 400 × 440 and cannot be resized: each state is checked for controls that
// fall outside it.
import assert from "node:assert/strict";
import { assertAllControlsShown, assertText, waitUntil } from "../lib.mjs";

// The login window opens on a program nobody has logged in to yet.
export const withMainWindow = false;

export default async function login(s) {
  const { step, initialPassword, shot } = s;
  const login = await s.open("login", "/login", { width: 400, height: 440 });
  s.login = login;
  const lp = login.page;

  await step("the login window offers the seeded account with the cursor in the password field", async () => {
    const username = lp.locator("input[name=username]");
    await username.waitFor();
    await lp.waitForFunction(() => document.querySelector("input[name=username]")?.value === "admin");
    await lp.waitForFunction(() => document.activeElement?.getAttribute("name") === "password");
    await lp.screenshot({ path: shot("login-window.png") });
    await lp.locator(".login-hint").waitFor();
    await assertAllControlsShown(lp, "the first start's hint");
    assert.deepEqual(login.ops, ["show"], "the login page shows its own window once loaded");
  });

  await step("the accounts that begin with what was typed are offered, and picking one moves on", async () => {
    await lp.fill("input[name=username]", "adm");
    await lp.locator(".username-option", { hasText: "admin" }).waitFor();
    await assertAllControlsShown(lp, "the offered accounts");
    await lp.press("input[name=username]", "ArrowDown");
    await lp.press("input[name=username]", "Enter");
    await lp.waitForFunction(() => document.activeElement?.getAttribute("name") === "password");
    assert.equal(await lp.inputValue("input[name=username]"), "admin");
    assert.equal(await lp.locator(".username-list").count(), 0, "the list closes after the pick");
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
    await assertAllControlsShown(lp, "a message at each field");
  });

  await step("a wrong password is refused in plain words", async () => {
    await lp.fill("input[name=username]", "admin");
    await lp.fill("input[name=password]", "wrong-password");
    await lp.press("input[name=password]", "Enter");
    await assertText(lp.locator(".el-alert--error"), "用户名或密码错误");
    await lp.screenshot({ path: shot("login-refused.png") });
    await assertAllControlsShown(lp, "a refused password");
  });

  await step("account 1 logs in with the initial password", async () => {
    await lp.fill("input[name=username]", "admin");
    await lp.fill("input[name=password]", initialPassword);
    await lp.press("input[name=password]", "Enter");
    await lp.waitForFunction(() => document.querySelector(".el-alert--error") === null);
    await waitUntil(() => login.ops.includes("close"), "the login page closes its window after the login");
  });
}
