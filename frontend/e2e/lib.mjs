// What the screens of the browser scenario share: a window of the program
// in a tab, and waits that poll the page with a deadline.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:net";
import { connectBrowser } from "./program.mjs";

// The address of a window's page: the login window has a page of its own,
// every other window opens the route of the common one. The login page's
// address ends in a fragment, as the program's window never reloads it: a
// tab sent there again, after a login, keeps its page and its event stream.
export function windowURL(program, name, route) {
  if (name === "login") return `${program.url}/login.html?window=login#login`;
  return `${program.url}/?window=${encodeURIComponent(name)}#${route}`;
}

// One window of the program shown in a window of `browser` (startBrowser);
// the bridge tells the page which window it stands for.
export async function openWindow(browser, program, name, route, size, prepare) {
  const page = await browser.newWindow();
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
  await page.goto(windowURL(program, name, route));
  return { page, problems, calls, ops };
}

// Logs out of the main window and logs `username` in through the login
// window; `shown` is what the user button then reads.
export async function logInAs(s, username, password, shown) {
  const lp = (await s.loginWindow()).page;
  const mp = s.main.page;
  await mp.locator(".user-button").click();
  await mp.locator(".el-dropdown-menu:visible .el-dropdown-menu__item", { hasText: "退出登录" }).click();
  await mp.locator(".el-message-box").getByRole("button", { name: "退出" }).click();
  await assertText(mp.locator("main"), "未登录");
  await lp.goto(windowURL(s.program, "login"));
  await lp.locator("input[name=username]").waitFor();
  await lp.fill("input[name=username]", username);
  await lp.fill("input[name=password]", password);
  await lp.press("input[name=password]", "Enter");
  await assertText(mp.locator(".user-button"), shown);
}

export async function assertText(locator, text) {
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
export async function waitUntil(done, what, timeout = 30000, every = 100) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (await done()) return;
    await new Promise((r) => setTimeout(r, every));
  }
  assert.fail(`gave up waiting: ${what}`);
}

// A window of fixed size must show every control it has in every state: no
// control may lie outside the window, and nothing may need scrolling to be
// reached. `state` names the state in the failure.
export async function assertAllControlsShown(page, state) {
  const problems = await page.evaluate(() => {
    const out = [];
    const w = window.innerWidth;
    const h = window.innerHeight;
    const controls = document.querySelectorAll("input, button, textarea, select, .el-alert, .el-form-item__error");
    for (const el of controls) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;  // not displayed
      if (el.closest("[aria-hidden=true], .el-popper")) continue;
      if (r.left < 0 || r.top < 0 || r.right > w + 0.5 || r.bottom > h + 0.5) {
        const name = el.getAttribute("name") || el.textContent.trim().slice(0, 20) || el.className;
        out.push(`${el.tagName.toLowerCase()} "${name}" at ${Math.round(r.top)}–${Math.round(r.bottom)} of ${h}`);
      }
    }
    for (const el of document.querySelectorAll("*")) {
      const style = getComputedStyle(el);
      const scrolls = /(auto|scroll)/.test(style.overflowY) && el.scrollHeight > el.clientHeight + 1;
      if (scrolls && !el.closest(".el-popper, .el-scrollbar")) {
        out.push(`${el.className || el.tagName} needs scrolling (${el.scrollHeight} > ${el.clientHeight})`);
      }
    }
    return out;
  });
  assert.deepEqual(problems, [], `${state}: every control must be inside the window`);
}

// The program's row context menus: a right click on `target` (a locator)
// asks for the menu the element carries; this waits until the program has
// shown a new one, checks that it is for `data`, and gives its items as
// labels ("-" for a separator) and the click on one of them.
export async function rightClickMenu(program, target, data) {
  const aid = async (init) => {
    const r = await fetch(`${program.url}/bridge/test/contextmenu`, {
      ...init,
      headers: { Authorization: `Bearer ${program.token}`, "Content-Type": "application/json" },
    });
    assert.equal(r.status, 200, await r.clone().text());
    return r.json();
  };
  const before = (await aid({})).count;
  await target.click({ button: "right" });
  let shown = null;
  await waitUntil(async () => {
    shown = await aid({});
    return shown.count > before;
  }, "the row menu");
  assert.equal(shown.data, String(data), "the menu is for the row's record");
  return {
    items: shown.items.map((i) => (i.separator ? "-" : i.label)),
    choose: (label) => aid({ method: "POST", body: JSON.stringify({ label }) }),
  };
}

// The name of the window the program has made with this title, shown or not
// (the bridge's test aid lists them all). On the desktop a window's web view
// loads its page as soon as the window is made and the program shows it once
// the page says it is ready; here the browser is the web view, so a screen
// opens the page as soon as the window exists rather than waiting until the
// program gives up on the page and shows the window without it.
export async function windowTitled(program, title) {
  let name = "";
  await waitUntil(async () => {
    name = (await programWindows(program)).find((w) => w.title === title)?.name ?? "";
    return name !== "";
  }, `the program made the window "${title}"`);
  return name;
}

// Every window the program has made and not closed: { name, title, url, visible }.
export async function programWindows(program) {
  const r = await fetch(`${program.url}/bridge/test/windows`, { headers: { Authorization: `Bearer ${program.token}` } });
  assert.equal(r.status, 200, await r.clone().text());
  return (await r.json()).windows;
}

// A loopback port nobody listens on, for a server the program starts on a
// port it is told. It lies below the range the system takes its own ports
// from (ip_local_port_range), so that no connection or listener elsewhere
// on the machine is given it between this look and the program's bind.
export async function freePort() {
  const [low] = readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").trim().split(/\s+/).map(Number);
  const from = 10000;
  for (;;) {
    const wanted = low > from + 1000 ? from + Math.floor(Math.random() * (low - from)) : 0;
    const port = await new Promise((resolve) => {
      const srv = createServer();
      srv.once("error", () => resolve(0));
      srv.listen(wanted, "127.0.0.1", () => {
        const { port } = srv.address();
        srv.close(() => resolve(port));
      });
    });
    if (port) return port;
  }
}

// The pointer off the menu bar once a menu item is chosen, as an operator
// moves on to the page: a menu left open under it takes the keyboard cursor
// from the page as it opens again.
export async function leaveMenu(page) {
  await page.mouse.move(600, 600);
  await page.locator(".el-menu--popup:visible").waitFor({ state: "detached" });
}

// Phones for the phone pages: each phone a browser context of its own (a
// phone shares nothing with the program's windows), of 390×844 with touch.
// `problems` collects their script errors and content-policy refusals.
export async function startPhones() {
  const { browser, close } = await connectBrowser();
  const contexts = [];
  const problems = [];
  return {
    problems,
    async newPhone() {
      const context = await browser.newContext({
        viewport: { width: 390, height: 844 },
        deviceScaleFactor: 3,
        isMobile: true,
        hasTouch: true,
        locale: "zh-CN",
        timezoneId: "Asia/Shanghai",
      });
      contexts.push(context);
      const page = await context.newPage();
      page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
      page.on("console", (m) => {
        if (m.type() === "error" && /Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
      });
      return page;
    },
    async close() {
      for (const c of contexts) await c.close().catch(() => {});
      await close().catch(() => {});
    },
  };
}
