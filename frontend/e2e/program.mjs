// Starts the real program without a display, its pages served over the
// bridge on the loopback address, and Debian's Chromium to look at them.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, chmodSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startProgram(bin, extraEnv = {}) {
  const root = mkdtempSync(join(tmpdir(), "tellam-e2e-"));
  const config = join(root, "config");
  const runtime = join(root, "runtime");
  mkdirSync(config);
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const env = { ...process.env, ...extraEnv, XDG_CONFIG_HOME: config, XDG_RUNTIME_DIR: runtime, TZ: "Asia/Shanghai" };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(bin, ["--headless", "--bridge=127.0.0.1:0", "--test-dialogs", "--test-lan-address=127.0.0.1"], { env, stdio: ["ignore", "inherit", "inherit"] });
  let exited = null;
  child.on("exit", (code, signal) => (exited = { code, signal }));

  const info = join(config, "tellam", "bridge.json");
  const deadline = Date.now() + 30000;
  let bridge = null;
  while (!bridge) {
    if (exited) throw new Error(`tellam ended before its bridge was up: ${JSON.stringify(exited)}`);
    if (Date.now() > deadline) throw new Error("tellam's bridge.json did not appear within 30 s");
    if (existsSync(info)) {
      try {
        bridge = JSON.parse(readFileSync(info, "utf8"));
      } catch {
        bridge = null;
      }
    }
    if (!bridge) await sleep(100);
  }

  const logFile = join(config, "tellam", "logs", "app.log");
  const spokenFile = join(config, "tellam", "spoken.txt");
  return {
    url: bridge.url,
    token: bridge.token,
    dataDir: join(config, "tellam"),
    // The records of the program's log so far (a record being written is
    // left for the next look).
    logRecords() {
      if (!existsSync(logFile)) return [];
      const records = [];
      for (const line of readFileSync(logFile, "utf8").split("\n")) {
        try {
          records.push(JSON.parse(line));
        } catch {
          // an empty or partly written line
        }
      }
      return records;
    },
    // What the headless run has spoken so far, one text a line.
    spoken() {
      if (!existsSync(spokenFile)) return [];
      return readFileSync(spokenFile, "utf8").split("\n").filter((l) => l !== "");
    },
    async stop() {
      if (!exited) {
        child.kill("SIGTERM");
        const until = Date.now() + 10000;
        while (!exited && Date.now() < until) await sleep(50);
        if (!exited) child.kill("SIGKILL");
      }
      rmSync(root, { recursive: true, force: true });
      return exited;
    },
  };
}

// Where Chromium is, and the flags every browser of the scenario gets.
// Debian's headless shell is Chromium without the browser's own window
// furniture (tab strips, address bars), which the full browser draws for
// every window even headless: half the processor time of a screen.
export const executablePath =
  process.env.CHROMIUM ||
  (existsSync("/usr/bin/chromium-headless-shell") ? "/usr/bin/chromium-headless-shell" : "/usr/bin/chromium");
export function browserArgs() {
  const args = [
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--no-first-run",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

// The browser a run works in: the one the run's screens share when
// TELLAM_E2E_BROWSER names it (browser-server.mjs), else one of its own.
export async function connectBrowser() {
  const shared = process.env.TELLAM_E2E_BROWSER;
  if (!shared) {
    const browser = await chromium.launch({ executablePath, headless: true, args: browserArgs() });
    return { browser, close: () => browser.close() };
  }
  const { endpoint } = JSON.parse(readFileSync(shared, "utf8"));
  const browser = await chromium.connect(endpoint);
  // Only this run's connection ends; the browser serves the other screens.
  return { browser, close: () => browser.close() };
}

// A browser context of the run's own in that browser: its cookies, storage
// and pages are nobody else's.
export async function startBrowser() {
  const { browser, close } = await connectBrowser();
  const context = await browser.newContext({ locale: "zh-CN", timezoneId: "Asia/Shanghai" });
  // Each window of the program gets a window of the browser, as it has one
  // of its own on the desktop: as tabs of one window, all but the one last
  // used would draw about a frame a second, and each wait for an element to
  // hold still would take seconds. The context's first page tells the
  // browser which context the windows belong to.
  const first = await context.newPage();
  const cdp = await context.newCDPSession(first);
  const { targetInfo } = await cdp.send("Target.getTargetInfo");
  return {
    context,
    async newWindow() {
      const made = context.waitForEvent("page");
      await cdp.send("Target.createTarget", { url: "about:blank", newWindow: true, browserContextId: targetInfo.browserContextId });
      const page = await made;
      // Transitions and animations run a hundred times faster: each of their
      // frames is drawn in software, about half the compositor's work, and a
      // click waits for the element to stop moving. What a page shows once
      // they end is the same, and their end events still come. The rate holds
      // for every document the window loads.
      const animations = await context.newCDPSession(page);
      await animations.send("Animation.enable");
      await animations.send("Animation.setPlaybackRate", { playbackRate: 100 });
      return page;
    },
    async stop() {
      await context.close().catch(() => {});
      await close();
    },
  };
}
