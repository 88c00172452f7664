// How long the login page takes in headless Chromium against the headless
// program: from navigation to the page's own report that it is ready (it
// asks its window to show once its form can take keys). A first load
// fetches and compiles everything (the browser's cache is off for it); the
// reloads find the hashed assets in the cache. The goal is the first load's:
// that is what the login window at start does.
// Run by `make bench`; TELLAM_BIN names the program.
import { windowURL } from "./lib.mjs";
import { startBrowser, startProgram } from "./program.mjs";

const GOAL_MS = 300;
const RUNS = Number(process.env.TELLAM_PAGELOAD_RUNS || 15);
const bin = process.env.TELLAM_BIN;
if (!bin) {
  console.error("pageload.mjs: TELLAM_BIN must be set");
  process.exit(2);
}

function isShow(request) {
  if (!request.url().endsWith("/bridge/window")) return false;
  try {
    return JSON.parse(request.postData() || "{}").op === "show";
  } catch {
    return false;
  }
}

async function loadOnce(page, navigate) {
  const shown = page.waitForRequest(isShow, { timeout: 30000 });
  const started = performance.now();
  await navigate();
  await shown;
  return performance.now() - started;
}

// The files a load fetched (the page itself aside), largest first, as the
// page's own resource timing saw them: what a first load waits for. The
// browser's own look for a tab icon is not the page's.
async function fetched(page) {
  return page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .filter((r) => !/^\/(bridge\/|favicon\.ico$)/.test(new URL(r.name).pathname))
      .map((r) => ({ path: new URL(r.name).pathname, bytes: r.encodedBodySize }))
      .sort((a, b) => b.bytes - a.bytes),
  );
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

let program;
let browser;
let code = 0;
try {
  program = await startProgram(bin);
  browser = await startBrowser();
  // The bridge's cookie first.
  const cookie = await browser.context.newPage();
  await cookie.goto(`${program.url}/?token=${program.token}`);
  await cookie.close();
  const url = windowURL(program, "login");
  const first = [];
  let files = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 400, height: 440 });
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    first.push(await loadOnce(page, () => page.goto(url)));
    if (i === 0) files = await fetched(page);
    await page.close();
  }
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 400, height: 440 });
  await loadOnce(page, () => page.goto(url));
  const again = [];
  for (let i = 0; i < RUNS; i++) again.push(await loadOnce(page, () => page.reload()));
  const line = (name, xs, goal) =>
    `${name.padEnd(44)} median ${median(xs).toFixed(0).padStart(5)} ms   max ${Math.max(...xs)
      .toFixed(0)
      .padStart(5)} ms   (${RUNS} runs${goal})`;
  const med = median(first);
  const mark = med <= GOAL_MS ? "ok" : "over the goal";
  console.log(line("login page, first load -> ready", first, `; goal median <= ${GOAL_MS} ms: ${mark}`));
  console.log(line("login page, reload -> ready", again, ""));
  const kB = (n) => `${(n / 1024).toFixed(0)} kB`;
  const bytes = files.reduce((sum, f) => sum + f.bytes, 0);
  console.log(`${"login page, files of a first load".padEnd(44)} ${files.length} files, ${kB(bytes)}`);
  for (const f of files) console.log(`  ${kB(f.bytes).padStart(7)}  ${f.path}`);
} catch (err) {
  console.error(err && err.stack ? err.stack : err);
  code = 1;
} finally {
  if (browser) await browser.stop().catch(() => {});
  if (program) await program.stop();
}
process.exit(code);
