// The main window at its minimum size (1024 × 640): every list screen shows
// all of its columns' headers without scrolling sideways, none of them under
// a fixed column; the filters whose "all" option has the value "" show that
// option; and the dashboard's and the statistics' charts draw their axes and
// values at that size. Screenshots of the dashboard, the cash statistics and
// the bills list are kept.
import assert from "node:assert/strict";
import { waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.tradingShop();

const lists = [
  ["/members", "members"],
  ["/levels", "levels"],
  ["/items", "items"],
  ["/packs", "packs"],
  ["/admins", "admins"],
  ["/employees", "employees"],
  ["/employee-levels", "employee-levels"],
  ["/commission-presets", "commission-presets"],
  ["/commission-stats", "commission-stats"],
  ["/timed-services", "timed-services"],
  ["/timed-service-tables", "timed-service-tables"],
  ["/timed-service-templates", "timed-service-templates"],
  ["/times-cards", "times-cards"],
  ["/times-card-templates", "times-card-templates"],
  ["/bills", "bills"],
  ["/recharge-records", "recharge-records"],
  ["/withdrawal-records", "withdrawal-records"],
  ["/trade-records", "trade-records"],
  ["/cash-stats", "cash-stats"],
  ["/balance-stats", "balance-stats"],
];

// What a person could not read on the page: a table that scrolls sideways,
// a header cut short or lying under a fixed column, a filter showing its
// placeholder for the "all" it holds, a signed zero.
function unreadable() {
  const out = [];
  for (const table of document.querySelectorAll(".el-table")) {
    if (table.closest(".el-dialog, .el-popper") || table.getBoundingClientRect().width === 0) continue;
    const wrap = table.querySelector(".el-table__body-wrapper .el-scrollbar__wrap");
    if (wrap && wrap.scrollWidth > wrap.clientWidth + 1) out.push(`a table scrolls sideways (${wrap.scrollWidth} > ${wrap.clientWidth})`);
    const box = table.getBoundingClientRect();
    const fixed = [...table.querySelectorAll(".el-table__header th.el-table-fixed-column--right, .el-table__header th.el-table-fixed-column--left")].map((th) =>
      th.getBoundingClientRect(),
    );
    for (const th of table.querySelectorAll(".el-table__header th")) {
      const cell = th.querySelector(".cell");
      const text = (cell?.textContent ?? "").trim();
      if (!text) continue;
      const r = th.getBoundingClientRect();
      if (r.left < box.left - 0.5 || r.right > box.right + 0.5) out.push(`header "${text}" lies outside the table`);
      if (cell && cell.scrollWidth > cell.clientWidth + 1) out.push(`header "${text}" is cut short`);
      if (th.classList.contains("el-table-fixed-column--right") || th.classList.contains("el-table-fixed-column--left")) continue;
      if (fixed.some((f) => r.right > f.left + 0.5 && r.left < f.right - 0.5)) out.push(`header "${text}" lies under a fixed column`);
    }
  }
  if (/-0\.00(?!\d)/.test(document.querySelector("main")?.innerText ?? "")) out.push("an amount reads -0.00");
  for (const sel of document.querySelectorAll(".tl-toolbar .el-select")) {
    const shown = sel.querySelector(".el-select__placeholder");
    // A filter's own "全部…" placeholder is its "all"; the library's "请选择"
    // stands where an option with the value "" should show.
    const text = shown?.textContent.trim() ?? "";
    if (shown && shown.classList.contains("is-transparent") && !text.startsWith("全部")) out.push(`a filter shows "${text}" for its "all"`);
  }
  return out;
}

// The chart's axes and values: readable text, drawn within the chart.
function chartTexts() {
  return [...document.querySelectorAll(".trend-bars svg text")].map((t) => {
    const r = t.getBoundingClientRect();
    const box = t.closest(".trend-bars").getBoundingClientRect();
    return { text: t.textContent, size: parseFloat(getComputedStyle(t).fontSize) || 12, inside: r.left >= box.left - 1 && r.right <= box.right + 1, height: r.height };
  });
}

export default async function listSizes(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  // The page title shown now ("" on a page without one): read, not waited for.
  const title = () => mp.evaluate(() => document.querySelector("main .tl-page-title")?.innerText ?? "");

  await step("at its minimum size the main window shows every list's column headers and its charts readable", async () => {
    await mp.setViewportSize({ width: 1024, height: 640 });
    // Away from the menu bar, so that no menu hangs open over the screenshots.
    await mp.mouse.move(500, 600);
    const problems = [];
    for (const [route, name] of lists) {
      const before = await title();
      await mp.evaluate((r) => (location.hash = `#${r}`), route);
      await waitUntil(async () => (await title()) !== before, `${name} shown`);
      await waitUntil(async () => (await mp.locator(".el-loading-mask:visible").count()) === 0, `${name} loaded`);
      for (const p of await mp.evaluate(unreadable)) problems.push(`${name}: ${p}`);
      if (name === "bills") await mp.screenshot({ path: shot("min-size-bills.png") });
      if (name === "cash-stats" || name === "balance-stats") {
        await waitUntil(async () => (await mp.evaluate(chartTexts)).length > 0, `${name}: the chart is drawn`);
        if (name === "cash-stats") {
          await mp.locator(".trend-bars").scrollIntoViewIfNeeded();
          await mp.screenshot({ path: shot("min-size-cash-stats.png") });
        }
      }
    }
    await mp.evaluate(() => (location.hash = "#/dashboard"));
    await waitUntil(async () => (await title()) === "工作台", "the dashboard shown");
    await waitUntil(async () => (await mp.evaluate(chartTexts)).length > 0, "the dashboard's chart is drawn");
    const texts = await mp.evaluate(chartTexts);
    for (const t of texts) {
      if (t.size < 10 || !t.inside) problems.push(`dashboard chart: "${t.text}" is ${t.size}px, ${t.inside ? "inside" : "outside"} the chart`);
    }
    const today = new Date(Date.now() + 8 * 3600 * 1000).toISOString().slice(5, 10);
    assert.ok(texts.some((t) => t.text === today), `the day axis names today (${today}): ${texts.map((t) => t.text)}`);
    await mp.locator(".trend-bars").scrollIntoViewIfNeeded();
    await mp.screenshot({ path: shot("min-size-dashboard.png") });
    await mp.locator(".dash-feed-list").scrollIntoViewIfNeeded();
    await mp.screenshot({ path: shot("min-size-dashboard-feed.png") });
    assert.deepEqual(problems, []);
    await mp.setViewportSize({ width: 1366, height: 768 });
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
