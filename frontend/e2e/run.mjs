// The desktop pages in a real browser against the real program: the first
// login of account 1 with its password change, a cashier created and logged
// in, and the manager screens refusing the cashier. Screenshots of the login
// and the main window are kept under TELLAM_E2E_OUT.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startBrowser, startProgram } from "./program.mjs";
import { scenario } from "./scenario.mjs";
import { startUpdateFeed } from "./update-feed.mjs";

const bin = process.env.TELLAM_BIN;
const initialPassword = process.env.TELLAM_INITIAL_ADMIN_PASSWORD;
const out = process.env.TELLAM_E2E_OUT || "e2e-artefacts";
if (!bin || !initialPassword) {
  console.error("run.mjs: TELLAM_BIN and TELLAM_INITIAL_ADMIN_PASSWORD must be set");
  process.exit(2);
}
mkdirSync(out, { recursive: true });

let program;
let browser;
let feed;
const result = { passed: 0, failed: 0 };
try {
  // The updater checks only when asked: an automatic check would add a
  // message that the message centre's screen does not expect.
  feed = await startUpdateFeed();
  program = await startProgram(bin, { TELLAM_UPDATER_URL: feed.url, TELLAM_UPDATER_AUTOCHECK: "false" });
  browser = await startBrowser();
  await scenario({ program, context: browser.context, initialPassword, shot: (n) => join(out, n), tally: result });
} catch (err) {
  if (result.failed === 0) result.failed = 1;
  console.error(err && err.stack ? err.stack : err);
} finally {
  if (browser) await browser.stop().catch(() => {});
  if (program) {
    const end = await program.stop();
    if (end && end.code !== 0 && end.signal !== "SIGTERM") {
      console.error("FAIL tellam ended with", JSON.stringify(end));
      result.failed += 1;
    }
  }
  if (feed) await feed.stop().catch(() => {});
}
console.log(`${result.passed} passed, ${result.failed} failed`);
process.exit(result.failed === 0 ? 0 : 1);
