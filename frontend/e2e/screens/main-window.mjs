// The main window after account 1's first login: the password change it
// asks for.
import { assertText } from "../lib.mjs";

export const withMainWindow = false;
export const seed = (shop) => shop.account1({ changed: false });

export default async function mainWindow(s) {
  const { step, initialPassword, shot } = s;
  const main = await s.open("main", "/", { width: 1366, height: 768 });
  s.main = main;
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
}
