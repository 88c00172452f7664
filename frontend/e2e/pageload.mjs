// How long the login page takes in headless Chromium against the headless
// program: from navigation to the page's own report that it is ready (it
// asks its window to show once its form can take keys). The first load
// fetches everything; the reloads find the hashed assets in the cache.
// Run by `make bench`; TELLAM_BIN names the program.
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
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 400, height: 440 });
  const url = `${program.url}/?window=login#/login`;
  const first = await loadOnce(page, () => page.goto(url));
  const again = [];
  for (let i = 0; i < RUNS; i++) again.push(await loadOnce(page, () => page.reload()));
  const med = median(again);
  const mark = med <= GOAL_MS ? "ok" : "over the goal";
  console.log(`login page, first load -> ready            ${first.toFixed(0).padStart(6)} ms`);
  console.log(
    `login page, reload -> ready                 median ${med.toFixed(0).padStart(5)} ms   max ${Math.max(...again)
      .toFixed(0)
      .padStart(5)} ms   (${RUNS} runs; goal median <= ${GOAL_MS} ms: ${mark})`,
  );
} catch (err) {
  console.error(err && err.stack ? err.stack : err);
  code = 1;
} finally {
  if (browser) await browser.stop().catch(() => {});
  if (program) await program.stop();
}
process.exit(code);
