// The browser scenario: the screens' steps in order, one file per screen
// under screens/. A later screen adds its file to the list below; every step
// builds on those before it.
import assert from "node:assert/strict";
import { openWindow } from "./lib.mjs";
import login from "./screens/login.mjs";
import mainWindow from "./screens/main-window.mjs";
import accounts from "./screens/accounts.mjs";
import levels from "./screens/levels.mjs";
import items from "./screens/items.mjs";
import packs from "./screens/packs.mjs";
import itemPicker from "./screens/item-picker.mjs";
import timesCardTemplates from "./screens/times-card-templates.mjs";
import employees from "./screens/employees.mjs";
import employeePicker from "./screens/employee-picker.mjs";
import timedTables from "./screens/timed-tables.mjs";
import timedServices from "./screens/timed-services.mjs";
import settings from "./screens/settings.mjs";
import wechat from "./screens/wechat.mjs";
import cashier from "./screens/cashier.mjs";
import bills from "./screens/bills.mjs";
import trades from "./screens/trades.mjs";
import withdrawal from "./screens/withdrawal.mjs";
import recharge from "./screens/recharge.mjs";
import messageCentre from "./screens/message-centre.mjs";
import members from "./screens/members.mjs";
import timesCards from "./screens/times-cards.mjs";
import pos from "./screens/pos.mjs";
import receipts from "./screens/receipts.mjs";
import memberWorkbooks from "./screens/member-workbooks.mjs";
import memberPicker from "./screens/member-picker.mjs";
import tillStaff from "./screens/till-staff.mjs";
import reports from "./screens/reports.mjs";
import voice from "./screens/voice.mjs";
import commission from "./screens/commission.mjs";
import commissionStats from "./screens/commission-stats.mjs";
import listSizes from "./screens/list-sizes.mjs";
import about from "./screens/about.mjs";
import phone from "./screens/phone.mjs";
import database from "./screens/database.mjs";



// The database screen ends with a restore, which logs everyone out: it stays last.
const screens = [login, mainWindow, accounts, levels, items, packs, itemPicker, timesCardTemplates, employees, employeePicker, timedTables, settings, wechat, cashier, bills, trades, messageCentre, members, memberWorkbooks, recharge, memberPicker, withdrawal, pos, receipts, voice, timesCards, timedServices, tillStaff, commission, commissionStats, reports, about, phone, listSizes, database];

// Runs the steps in order and stops at the first that fails; `tally` counts
// them. Each screen gets `s`: the program, the browser context, `step`,
// `open` (a window of the program in a tab, kept for the failure
// screenshots and the final check), `forget` (a tab closed on purpose),
// `shot` (a screenshot path) and the windows earlier screens left there
// (`s.login`, `s.main`).
export async function scenario({ program, context, initialPassword, shot, tally }) {
  const windows = [];
  const step = async (title, fn) => {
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
        const name = new URL(w.page.url()).searchParams.get("window") || "page";
        await w.page.screenshot({ path: shot(`failure-${name}.png`) }).catch(() => {});
      }
      throw err;
    }
  };
  const s = {
    program,
    context,
    initialPassword,
    shot,
    step,
    async open(name, route, size, prepare) {
      const w = await openWindow(context, program, name, route, size, prepare);
      windows.push(w);
      return w;
    },
    forget(page) {
      windows.splice(windows.findIndex((w) => w.page === page), 1);
    },
  };

  // The bridge's cookie first.
  const first = await context.newPage();
  await first.goto(`${program.url}/?token=${program.token}`);
  await first.close();

  for (const screen of screens) await screen(s);

  await step("no page had a script error or broke its content policy", async () => {
    assert.deepEqual(windows.flatMap((w) => w.problems), []);
  });
}
