// The WeChat link's quick action: switched on in the settings it appears in
// the main window's header and in the till; on a machine without the client
// its click says so, with the hint to install it; switched off it goes again
// from both.
import assert from "node:assert/strict";
import { assertText } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function wechat(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;
  let settings;
  let till;

  const saveLink = async (on) => {
    const sp = settings.page;
    const section = sp.locator("#section-wechat");
    const sw = section.locator(".el-switch").first();
    const checked = (await sw.getAttribute("class")).includes("is-checked");
    if (checked !== on) await sw.click();
    await section.getByRole("button", { name: "保存" }).click();
  };

  await step("the quick action is hidden while the link is off", async () => {
    settings = await s.open("w-settings", "/settings", { width: 980, height: 720 });
    await settings.page.locator(".el-tabs__item", { hasText: "外部连接" }).click();
    await settings.page.locator("#section-wechat .el-switch").first().waitFor();
    assert.equal(await mp.locator(".wechat-open").count(), 0, "no quick action before the link is on");
  });

  await step("switching the link on shows the quick action and starts the monitor", async () => {
    await saveLink(true);
    await mp.locator(".wechat-open").waitFor();
    await assertText(mp.locator(".wechat-open"), "打开微信");
    assert.ok(
      program.logRecords().some((r) => r.msg === "微信聊天窗口联动已启动" && r.interval === "500ms"),
      "the monitor's start is logged",
    );
    await mp.screenshot({ path: shot("main-window-wechat-action.png") });
  });

  await step("the till offers the quick action too, and its click says the client is missing", async () => {
    till = await s.open("w-pos-wechat", "/pos", { width: 1080, height: 700 });
    const tp = till.page;
    await assertText(tp.locator(".wechat-open"), "打开微信");
    await tp.locator(".wechat-open").click();
    const box = tp.locator(".wechat-not-installed");
    await assertText(box, "未检测到电脑端微信，请确认已安装 Windows 版微信");
    await box.getByRole("button", { name: "知道了" }).click();
    await box.waitFor({ state: "hidden" });
  });

  await step("without the client the quick action says it is not installed", async () => {
    await mp.locator(".wechat-open").click();
    const box = mp.locator(".wechat-not-installed");
    await assertText(box, "未检测到电脑端微信，请确认已安装 Windows 版微信");
    await assertText(box, "安装");
    await mp.screenshot({ path: shot("main-window-wechat-not-installed.png") });
    await box.getByRole("button", { name: "知道了" }).click();
    await box.waitFor({ state: "hidden" });
  });

  await step("switching the link off hides the quick action and stops the monitor", async () => {
    await saveLink(false);
    await mp.locator(".wechat-open").waitFor({ state: "hidden" });
    await till.page.locator(".wechat-open").waitFor({ state: "hidden" });
    assert.ok(program.logRecords().some((r) => r.msg === "微信聊天窗口联动已停止"), "the monitor's stop is logged");
    for (const w of [settings, till]) {
      await w.page.close();
      s.forget(w.page);
    }
  });
}
