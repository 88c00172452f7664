// The settings tab 数据库 of account 1: a manual backup into a chosen file,
// the automatic backups' folder, and a restore of that backup, which keeps a
// safety copy of the replaced data and logs everyone out. It ends at the
// login window. The program's file dialogs are answered through the
// bridge's test aid.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { assertText, waitUntil, windowURL } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function database(s) {
  const { step, program, shot } = s;
  const mp = s.main.page;
  const dir = mkdtempSync(join(tmpdir(), "tellam-e2e-backup-"));
  const backupFile = join(dir, "manual.db");
  const dialogs = async (answers) => {
    const r = await fetch(`${program.url}/bridge/test/dialogs`, {
      method: "POST",
      headers: { Authorization: `Bearer ${program.token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ answers: answers || [] }),
    });
    assert.equal(r.status, 200, await r.clone().text());
    return r.json();
  };
  let tab;
  let w;

  await step("account 1 sees the database tab with the automatic backups of this run", async () => {
    w = await s.open("w-settings-db", "/settings?tab=db", { width: 980, height: 720 });
    tab = w.page;
    await tab.locator("[data-test=db-tab]").waitFor({ timeout: 30000 });
    await assertText(tab.locator(".el-tabs__item.is-active"), "数据库");
    await assertText(tab.locator("[data-test=db-auto-dir]"), join(program.dataDir, "backups"));
    // The task backed the data up once at start.
    await waitUntil(async () => Number(await tab.locator("[data-test=db-auto-count]").innerText()) >= 1, "an automatic backup");
    await tab.screenshot({ path: shot("settings-database.png") });
  });

  await step("a manual backup writes an encrypted private copy where the dialog answered", async () => {
    await dialogs([{ path: backupFile }]);
    await tab.locator("[data-test=db-backup]").click();
    await assertText(tab.locator("[data-test=db-backup-result]"), backupFile);
    assert.ok(existsSync(backupFile));
    assert.equal(statSync(backupFile).mode & 0o777, 0o600);
    const asked = (await dialogs()).asked.at(-1);
    assert.equal(asked.kind, "save");
    assert.match(asked.fileName, /^tellam-backup-\d{8}-\d{6}\.db$/);
    assert.deepEqual(asked.filters.map((f) => f.name), ["SQLite 数据库 (*.db)", "所有文件"]);
  });

  await step("a restore says what it replaces, keeps a safety copy and ends at the login window", async () => {
    await tab.locator("[data-test=db-restore]").click();
    const box = tab.locator(".el-message-box");
    await assertText(box, "恢复前备份");
    await assertText(box, "手机端");
    await dialogs([{ path: backupFile }]);
    await box.getByRole("button", { name: "选择备份文件并恢复" }).click();
    await assertText(mp.locator("main"), "未登录");
    const backups = join(program.dataDir, "backups");
    await waitUntil(
      () => readdirSync(backups).some((n) => /^tellam-before-restore-\d{8}-\d{6}\.db$/.test(n)),
      "a safety copy of the replaced data",
    );
    const asked = (await dialogs()).asked.at(-1);
    assert.equal(asked.title, "选择要恢复的备份文件");
    const lp = (await s.loginWindow()).page;
    await lp.goto(windowURL(program, "login"));
    await lp.locator("input[name=username]").waitFor();
    await lp.screenshot({ path: shot("login-after-restore.png") });
    await tab.close();
    s.forget(tab);
  });
}
