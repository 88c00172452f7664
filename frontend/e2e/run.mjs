// One screen of the browser scenario, screens/<name>.mjs, in a real browser
// against the real program: `node run.mjs <name>`. The screen gets a program
// of its own (its own data and runtime folders), a browser context of its own
// (in the browser the run's screens share, when TELLAM_E2E_BROWSER names it), and
// the shop its `seed(shop)` sets up through the bridge (seed.mjs); then its
// steps run in order and the run stops at the first that fails. Unless the
// screen says `withMainWindow = false`, the main window is open and shows the
// account the seed logged in before the first step. A screen's `env()` gives
// further environment of its program (seen by the steps as `s.env`).
// Screenshots go to TELLAM_E2E_OUT/<name>.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { assertText, openWindow } from "./lib.mjs";
import { startBrowser, startProgram } from "./program.mjs";
import { Shop } from "./seed.mjs";
import { startUpdateFeed } from "./update-feed.mjs";

const name = process.argv[2];
const bin = process.env.TELLAM_BIN;
const initialPassword = process.env.TELLAM_INITIAL_ADMIN_PASSWORD;
if (!name || !bin || !initialPassword) {
  console.error("usage: node run.mjs <screen> (with TELLAM_BIN and TELLAM_INITIAL_ADMIN_PASSWORD set)");
  process.exit(2);
}
const out = join(process.env.TELLAM_E2E_OUT || "e2e-artefacts", name);
mkdirSync(out, { recursive: true });
const screen = await import(`./screens/${name}.mjs`);

// `s` is what a screen works with: the program, `step`, `open` (a window of
// the program in a browser window, kept for the failure screenshots and the
// final check), `forget` (a page closed on purpose), `shot` (a screenshot
// path), `main` (the main window) and `loginWindow()` (the login window,
// opened when first asked for).
function harness(program, browser, tally, env) {
  const windows = [];
  // Every window opened, for the final check, whether or not still open.
  const opened = [];
  const shot = (n) => join(out, n);
  const s = {
    program,
    env,
    initialPassword,
    shot,
    opened,
    async step(title, fn) {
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
          const n = new URL(w.page.url()).searchParams.get("window") || "page";
          await w.page.screenshot({ path: shot(`failure-${n}.png`) }).catch(() => {});
        }
        throw err;
      }
    },
    async open(windowName, route, size, prepare) {
      const w = await openWindow(browser, program, windowName, route, size, prepare);
      windows.push(w);
      opened.push(w);
      return w;
    },
    forget(page) {
      windows.splice(windows.findIndex((w) => w.page === page), 1);
    },
    async loginWindow() {
      s.login ??= await s.open("login", "/login", { width: 400, height: 440 });
      return s.login;
    },
  };
  return s;
}

let program;
let browser;
let feed;
const tally = { passed: 0, failed: 0 };
try {
  // The updater checks only when asked: an automatic check would add a
  // message that the message centre's screen does not expect.
  feed = await startUpdateFeed();
  const env = screen.env ? await screen.env() : {};
  program = await startProgram(bin, { TELLAM_UPDATER_URL: feed.url, TELLAM_UPDATER_AUTOCHECK: "false", ...env });
  browser = await startBrowser();
  const s = harness(program, browser, tally, env);
  const shop = new Shop(program, initialPassword);

  await s.step("the shop is set up through the bridge", async () => {
    // The bridge's cookie first.
    const first = await browser.context.newPage();
    await first.goto(`${program.url}/?token=${program.token}`);
    await first.close();
    if (screen.seed) await screen.seed(shop);
    if (screen.withMainWindow === false) return;
    s.main = await s.open("main", "/", { width: 1366, height: 768 });
    await assertText(s.main.page.locator(".user-button"), shop.shown);
  });

  await screen.default(s);

  await s.step("no page had a script error or broke its content policy", async () => {
    assert.deepEqual(s.opened.flatMap((w) => w.problems), []);
  });
} catch (err) {
  if (tally.failed === 0) tally.failed = 1;
  console.error(err && err.stack ? err.stack : err);
} finally {
  if (browser) await browser.stop().catch(() => {});
  if (program) {
    const end = await program.stop();
    if (end && end.code !== 0 && end.signal !== "SIGTERM") {
      console.error("FAIL tellam ended with", JSON.stringify(end));
      tally.failed += 1;
    }
  }
  if (feed) await feed.stop().catch(() => {});
}
console.log(`${name}: ${tally.passed} passed, ${tally.failed} failed`);
process.exit(tally.failed === 0 ? 0 : 1);
