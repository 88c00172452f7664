// What the screens of the browser scenario share: a window of the program
// in a tab, and waits that poll the page with a deadline.
import assert from "node:assert/strict";

// One window of the program shown in a browser tab (the bridge tells the
// tab which window it stands for).
export async function openWindow(context, program, name, route, size, prepare) {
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
