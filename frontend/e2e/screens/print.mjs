// The print tab of the settings window: the private CUPS server's raw queue
// is chosen, saved, and a test page reaches the queue's device (a sink on
// loopback that this screen owns); printing is then switched off again and
// the queue stays chosen.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";
import { cupsTestQueue, openSink, receiptLines } from "../printing.mjs";

// The test page names the shop.
export async function seed(shop) {
  await shop.account1();
  await shop.storeName("禾岚测试店");
}

export default async function printTab(s) {
  const { step, shot } = s;
  const queue = cupsTestQueue("the print tab");
  if (!queue) return;
  const sink = await openSink(queue);
  let settings;
  try {
    await step("the print tab lists the CUPS queues and saves the chosen one", async () => {
      settings = (await s.open("w-settings-print", "/settings", { width: 980, height: 720 })).page;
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
