// The one Chromium that the screens of a test run share. Starting Chromium
// costs seconds of processor time; a screen's own browser context keeps its
// pages, cookies and storage as apart from the other screens' as a browser
// of its own would.
//
//   node browser-server.mjs start STATE   starts the browser, returns once it takes connections
//   node browser-server.mjs stop STATE    ends it
//
// STATE is a file that names the browser's endpoint for the screens
// (TELLAM_E2E_BROWSER, read by program.mjs) and the process that serves it.
// CTest starts and stops it as the fixture of the e2e_* tests, so that
// `ctest -R e2e_pos` brings it too.
import { spawn } from "node:child_process";
import { closeSync, existsSync, openSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { browserArgs, executablePath } from "./program.mjs";

const [what, state] = process.argv.slice(2);
if (!["start", "stop", "serve"].includes(what) || !state) {
  console.error("usage: node browser-server.mjs start|stop STATE");
  process.exit(2);
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Ends the server that STATE names, if it still runs, and waits for its end.
async function stop() {
  if (!existsSync(state)) return;
  let pid = 0;
  try {
    pid = JSON.parse(readFileSync(state, "utf8")).pid;
  } catch {
    // a file cut short: nothing to end
  }
  if (pid && alive(pid)) {
    process.kill(pid, "SIGTERM");
    await new Promise((resolve) => {
      const look = setInterval(() => {
        if (!alive(pid)) {
          clearInterval(look);
          resolve();
        }
      }, 50);
    });
  }
  rmSync(state, { force: true });
}

if (what === "serve") {
  // The detached server: says "ready" on its standard output once the
  // browser takes connections, then only serves until SIGTERM.
  const server = await chromium.launchServer({ executablePath, headless: true, args: browserArgs() });
  let ending = false;
  const end = async () => {
    if (ending) return;
    ending = true;
    await server.close().catch(() => {});
    process.exit(0);
  };
  process.on("SIGTERM", end);
  process.on("SIGINT", end);
  server.on("close", () => process.exit(ending ? 0 : 1));
  writeFileSync(`${state}.tmp`, JSON.stringify({ pid: process.pid, endpoint: server.wsEndpoint() }));
  renameSync(`${state}.tmp`, state);
  process.stdout.write("ready\n");
} else if (what === "stop") {
  await stop();
} else {
  // A server left by a run that was cut short goes first.
  await stop();
  // Its messages go to a file beside STATE: a process left holding the
  // test's own output would keep CTest waiting for the test's end.
  const log = openSync(`${state}.log`, "w");
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), "serve", state], {
    detached: true,
    stdio: ["ignore", "pipe", log],
  });
  closeSync(log);
  const ready = await new Promise((resolve) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => resolve(line === "ready"));
    child.once("exit", () => resolve(false));
  });
  if (!ready) {
    console.error(`browser-server.mjs: the browser did not start:\n${readFileSync(`${state}.log`, "utf8")}`);
    process.exit(1);
  }
  child.stdout.destroy();
  child.unref();
  console.log(`browser-server.mjs: serving (${state})`);
  process.exit(0);
}
