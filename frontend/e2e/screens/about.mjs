// The About page: version, machine and release notes, a manual update check
// against the scenario's feed, and the update window it opens showing the
// version found; the support window.
import assert from "node:assert/strict";
import { assertText } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function about(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  await step("the About page shows the version, the machine and the release notes", async () => {
    await mp.evaluate(() => (location.hash = "#/about"));
    await mp.locator(".about-version").waitFor();
    await assertText(mp.locator(".about"), "linux/amd64");
    assert.ok((await mp.locator(".changelog-entry").count()) > 0, "release notes are listed");
  });

  await step("a manual check finds the feed's version", async () => {
    await mp.locator(".about-update").getByRole("button", { name: "检查更新" }).click();
    await assertText(mp.locator(".about-update-version"), "v2.3.2");
    await mp.locator(".update-button").waitFor();
  });

  await step("the update window opens from the About page and shows the version on offer", async () => {
    await mp.locator(".about-update").getByRole("button", { name: "打开更新窗口" }).click();
    const w = await s.open("updater", "/updater", { width: 520, height: 660 });
    await assertText(w.page.locator(".updater-version"), "新版本 v2.3.2");
    await assertText(w.page.locator(".updater-phase"), "发现新版本");
    await w.page.getByRole("button", { name: "下载更新" }).waitFor();
    await w.page.screenshot({ path: shot("updater.png") });
    await mp.screenshot({ path: shot("about.png") });
    // Each open window holds one of the browser's six connections to the
    // program for its event stream.
    await w.page.close();
    s.forget(w.page);
  });

  await step("the support window shows how to reach support", async () => {
    await mp.locator(".about-contact").getByRole("button", { name: "联系客服" }).click();
    const w = await s.open("contact", "/contact-support", { width: 420, height: 560 });
    await assertText(w.page.locator(".support"), "客服支持");
    await w.page.close();
    s.forget(w.page);
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
