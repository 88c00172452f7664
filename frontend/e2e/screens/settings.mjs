// The settings window, opened in the pool's spare window: the open-windows
// list, the layout mode, the voice switches, a menu shortcut, the store name
// and the AI connector, each reaching the main window or the program, and
// closing it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { assertText, waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function settings(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;
  let settings;

  await step("the spare window reports ready and takes the settings page when it is opened", async () => {
    // The pool makes its spare ("w1") 3 s after the login; a real spare loads
    // the page at "/warmup" right after it is made and the program logs when
    // it has heard from it. A tab that loads before the spare exists reports
    // in vain, so it loads again until the program has taken it.
    const spare = await s.open("w1", "/warmup", { width: 980, height: 720 });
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

  await step("the classic till is shown but not offered while the staff module is on, with the reason", async () => {
    const section = settings.locator("#section-pos");
    const classic = section.locator(".el-radio-button.pos-layout-classic");
    await classic.waitFor();
    assert.ok((await classic.getAttribute("class")).includes("is-disabled"), "经典版 cannot be chosen");
    assert.ok(!(await section.locator(".el-radio-button.pos-layout-standard").getAttribute("class")).includes("is-disabled"));
    await assertText(section.locator(".pos-classic-reason"), "经典版收银台仅在未启用员工管理模块时可用");
  });

  await step("voice announcements are switched on with their triggers and saved", async () => {
    const section = settings.locator("#section-speech");
    const item = (label) => section.locator(".el-form-item", { hasText: label });
    await item("启用语音播报").locator(".el-switch").click();
    await item("收款成功时播报").locator(".el-switch:not(.is-disabled)").waitFor();
    await section.getByRole("button", { name: "保存" }).click();
    const config = join(program.dataDir, "config.yaml");
    await waitUntil(
      () => /speech:\n(?:\s+\S.*\n)*?\s+enabled: true/.test(readFileSync(config, "utf8")),
      "speech.enabled is written to config.yaml",
    );
    // Reloaded from the program after the save: on, both triggers on, and
    // the headless run can speak, so no warning.
    await item("启用语音播报").locator(".el-switch.is-checked").waitFor();
    await item("充值成功时播报").locator(".el-switch.is-checked").waitFor();
    await item("收款成功时播报").locator(".el-switch.is-checked").waitFor();
    assert.equal(await section.locator(".speech-unavailable").count(), 0, "no 当前设备无法语音播报 note");
    assert.deepEqual(program.spoken(), [], "nothing is spoken before a checkout");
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

  await step("each message template shows its built-in text while empty and the placeholders it takes", async () => {
    await settings.locator(".el-tabs__item", { hasText: "消息模板" }).click();
    const cases = [
      ["checkout", "会员{会员} 本次消费 {金额} 元 余额 {余额} 元", "{余额支付}"],
      ["timesCardCheckout", "会员{会员} 本次消费 {项目} {次数} 次，剩余 {剩余次数} 次", "{剩余天数}"],
      ["recharge", "会员{会员} 充值 {充值金额} 元 余额 {充值后余额} 元", "{操作员}"],
    ];
    for (const [key, text, placeholder] of cases) {
      const box = settings.locator(`textarea[name=${key}]`);
      await box.waitFor();
      assert.equal(await box.getAttribute("placeholder"), text);
      assert.equal(await box.inputValue(), "", "an empty template is the built-in text");
      await assertText(settings.locator(`.template-placeholders-${key}`), placeholder);
    }
    await settings.screenshot({ path: shot("settings-templates.png") });
  });

  await step("the store name reaches the main window's title", async () => {
    await settings.locator(".el-tabs__item", { hasText: "门店信息" }).click();
    await settings.locator("input[name=name]").fill("禾岚测试店");
    await settings.locator("#section-store").getByRole("button", { name: "保存" }).click();
    await assertText(mp.locator(".tl-titlebar-title"), "禾岚测试店");
    await settings.screenshot({ path: shot("settings-window.png") });
  });

  await step("the AI connector is switched on and its client configuration and key are copied", async () => {
    await settings.locator(".el-tabs__item", { hasText: "外部连接" }).click();
    const section = settings.locator("#section-connector");
    await assertText(section.locator(".connector-state"), "已关闭");
    const port = await freePort();
    await section.locator(".el-form-item", { hasText: "开启 AI 连接器" }).locator(".el-switch").click();
    await section.locator("input[name=connectorPort]").fill(String(port));
    await section.getByRole("button", { name: "保存" }).click();
    await assertText(section.locator(".connector-state"), "运行中");

    const endpoint = `http://127.0.0.1:${port}/mcp`;
    await assertText(section.locator(".connector-endpoint"), endpoint);
    const snippet = JSON.parse(await section.locator(".connector-snippet").innerText());
    const server = snippet.mcpServers["tellam-connector"];
    assert.equal(server.type, "streamableHttp");
    assert.equal(server.url, endpoint);
    assert.equal(server.disabled, false);
    const key = server.headers.Authorization.replace(/^Bearer /, "");
    assert.match(key, /^tl_[A-Za-z0-9_-]{43}$/);

    await section.locator(".connector-copy-token").click();
    await assertText(settings.locator(".el-message--success"), "连接密钥已复制到剪贴板");
    const copied = await clipboardTexts(program);
    assert.equal(copied.at(-1), key, "the key the snippet names is the one copied");

    // The endpoint takes the key exactly as the snippet sends it.
    const ping = await fetch(endpoint, {
      method: "POST",
      headers: { Authorization: server.headers.Authorization, "Content-Type": "application/json" },
      body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" }),
    });
    assert.equal(ping.status, 200, await ping.text());
    await settings.screenshot({ path: shot("settings-connector.png") });
  });

  await step("the AI client's open_main_page brings the settings window to the connector's section", async () => {
    // The client as the snippet configures it.
    const section = settings.locator("#section-connector");
    const server = JSON.parse(await section.locator(".connector-snippet").innerText()).mcpServers["tellam-connector"];
    await settings.locator(".el-tabs__item", { hasText: "门店信息" }).click();
    await section.waitFor({ state: "hidden" });

    const r = await fetch(server.url, {
      method: "POST",
      headers: { ...server.headers, "Content-Type": "application/json" },
      body: JSON.stringify({
        jsonrpc: "2.0",
        id: 2,
        method: "tools/call",
        params: { name: "open_main_page", arguments: { page: "settings", settingsTab: "connector" } },
      }),
    });
    const { result } = await r.json();
    assert.equal(result.isError, false, JSON.stringify(result));
    assert.deepEqual(result.structuredContent, {
      window: "系统设置",
      message: "已打开系统设置并切换到「外部接入」中的「AI 连接器」，请在窗口中查看。",
    });
    await assertText(settings.locator(".el-tabs__item.is-active"), "外部连接");
    await waitUntil(
      () =>
        section.evaluate((el) => {
          const r = el.getBoundingClientRect();
          return r.height > 0 && r.top >= 0 && r.top < window.innerHeight;
        }),
      "the connector's section scrolled into view",
    );
  });

  await step("closing the settings window takes it off the open-windows list", async () => {
    await settings.locator(".tl-winbtn-close").click();
    await mp.locator("button[aria-label='已打开的窗口']").click();
    await assertText(mp.locator(".open-windows"), "没有打开的窗口");
    await mp.mouse.click(700, 600);
    // The browser keeps few connections per site: a tab whose window is
    // gone gives its event stream back.
    await settings.close();
    s.forget(settings);
  });
}

function spareReported(program, name) {
  return program.logRecords().some((r) => r.msg === "预设窗口已就绪" && r.window === name);
}

// A loopback port nothing listens on a moment ago.
function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Every text the program put on the clipboard, oldest first.
async function clipboardTexts(program) {
  const r = await fetch(`${program.url}/bridge/test/clipboard`, { headers: { Authorization: `Bearer ${program.token}` } });
  assert.equal(r.status, 200, await r.clone().text());
  return (await r.json()).texts.map((t) => t.text);
}
