// The print tab of the settings window: the private CUPS server's raw queue
// is chosen, saved, and a test page reaches the queue's device (a sink on
// loopback that this scenario owns); printing is then switched off again, so
// that the screens in between print nothing to a device nobody listens on
// (screens/receipts.mjs switches it on for the till's receipts). Run from the
// settings screen while its window is open.
import assert from "node:assert/strict";
import net from "node:net";
import { assertText, waitUntil } from "../lib.mjs";

// The device end of the test queue: what each connection delivered.
export function openSink(port) {
  const jobs = [];
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("end", () => jobs.push(Buffer.concat(chunks)));
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve({ jobs, close: () => new Promise((r) => server.close(r)) }));
  });
}

// The text lines of an ESC/POS receipt, GBK decoded, commands left out.
export function receiptLines(bytes) {
  const text = [];
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    if (b === 0x1b || b === 0x1c || b === 0x1d) {
      const cmd = bytes[i + 1];
      if (b === 0x1b && cmd === 0x40) i += 2;
      else if (b === 0x1c && cmd === 0x26) i += 2;
      else if (b === 0x1d && cmd === 0x56) i += 4;
      else i += 3;
      continue;
    }
    text.push(b);
    i += 1;
  }
  return new TextDecoder("gbk").decode(Buffer.from(text)).split("\n");
}

// The private CUPS server's test queue and its sink's port
// (scripts/with-cups); null, with a line saying that `what` is skipped,
// when the scenario runs without one.
export function cupsTestQueue(what) {
  const port = Number(process.env.TELLAM_TEST_CUPS_SINK_PORT || 0);
  const queue = process.env.TELLAM_TEST_CUPS_QUEUE || "";
  if (port && queue) return { port, queue };
  console.log(`skip  ${what}: no private CUPS server (run under scripts/with-cups)`);
  return null;
}

export default async function printTab(s, settings) {
  const { step, shot } = s;
  const cups = cupsTestQueue("the print tab");
  if (!cups) return;
  const { port, queue } = cups;
  const sink = await openSink(port);
  try {
    await step("the print tab lists the CUPS queues and saves the chosen one", async () => {
      await settings.locator(".el-tabs__item", { hasText: "小票打印" }).click();
      const section = settings.locator("#section-print");
      await section.locator(".print-printer").click();
      await settings.locator(".el-select-dropdown__item:visible", { hasText: queue }).click();
      await section.locator("[data-test=print-enabled]").click();
      await section.locator(".el-radio", { hasText: "80mm" }).click();
      await section.getByRole("button", { name: "保存" }).click();
      await assertText(settings.locator(".el-message--success"), "已保存");
    });

    await step("a test page reaches the queue's device, every line as laid out", async () => {
      const section = settings.locator("#section-print");
      await section.locator("[data-test=print-test]").click();
      await assertText(section.locator("[data-test=print-test-result]"), "测试页已发送到打印机");
      await waitUntil(async () => sink.jobs.length > 0, "the test page at the sink", 15000);
      const lines = receiptLines(sink.jobs[0]);
      assert.equal(lines[0], "打印测试");
      assert.equal(lines[1], "禾岚测试店");
      assert.equal(lines[2], "-".repeat(48));
      assert.match(lines[3], new RegExp(`^打印机 +${queue}$`));
      assert.match(lines[4], /^纸宽 +80mm$/);
      assert.match(lines[5], /^时间 +\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
      assert.equal(lines[5].length, 48 - 2, "the time line fills 48 columns");
      assert.equal(lines[7], "打印正常");
      await settings.screenshot({ path: shot("settings-print.png") });
    });

    await step("printing is switched off again and the queue stays chosen", async () => {
      const section = settings.locator("#section-print");
      await section.locator("[data-test=print-enabled]").click();
      await section.getByRole("button", { name: "保存" }).click();
      await waitUntil(
        async () => {
          const saved = await settings.evaluate(() => window.tellam.call("Print", "GetPrintSettings"));
          return !saved.enabled && saved.printer === queue && saved.paperWidth === 80;
        },
        "printing saved as off with the queue kept",
      );
    });
  } finally {
    await sink.close();
  }
}
