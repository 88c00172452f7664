// The member level editor: rows added, moved and removed by keyboard, an
// error at its row, and a discount warning seen and confirmed before saving.
import assert from "node:assert/strict";
import { assertText, leaveMenu, waitUntil } from "../lib.mjs";

export const seed = (shop) => shop.account1();

export default async function levels(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  const names = () => mp.locator(".level-row input[name=name]").evaluateAll((els) => els.map((e) => e.value));
  // The page moves the cursor to a row once the row is drawn; keys typed
  // before that would land in the row the cursor leaves.
  const cursorAt = (row) =>
    waitUntil(
      () => mp.evaluate((row) => document.querySelectorAll(".level-row input[name=name]")[row] === document.activeElement, row),
      `the cursor in row ${row + 1}`,
    );

  await step("account 1 opens the member levels from the menu", async () => {
    await mp.locator(".main-topnav .el-sub-menu", { hasText: "会员" }).hover();
    await mp.locator(".el-menu--popup:visible .el-menu-item", { hasText: "会员等级" }).click();
    await leaveMenu(mp);
    await mp.locator(".level-row input[name=name]").first().waitFor();
    assert.deepEqual(await names(), ["普通会员"]);
  });

  await step("rows are added, moved and removed from the keyboard; a blank name is refused at its row", async () => {
    const first = mp.locator(".level-row input[name=name]").first();
    await first.focus();
    await mp.keyboard.press("Control+Enter");
    await cursorAt(1);
    await mp.keyboard.type("金卡");
    await mp.keyboard.press("Control+Enter");
    await cursorAt(2);
    await mp.keyboard.type("银卡");
    await waitUntil(async () => (await names()).join() === "普通会员,金卡,银卡", "three rows");
    await mp.keyboard.press("Alt+ArrowUp");
    await waitUntil(async () => (await names()).join() === "普通会员,银卡,金卡", "silver moved up");
    await cursorAt(1);
    // A new row goes below the row being edited: silver's.
    await mp.keyboard.press("Control+Enter");
    await waitUntil(async () => (await names()).join() === "普通会员,银卡,,金卡", "a blank row below silver");
    await mp.getByRole("button", { name: "保存" }).click();
    await assertText(mp.locator(".level-row").nth(2).locator(".level-error"), "名称为必填字段");
    await mp.locator(".level-row input[name=name]").nth(2).focus();
    await mp.keyboard.press("Control+Delete");
    await waitUntil(async () => (await names()).join() === "普通会员,银卡,金卡", "the blank row removed");
  });

  await step("a higher level that reduces less is warned about before saving", async () => {
    const discounts = mp.locator(".level-row input[name=discount]");
    await discounts.nth(0).fill("9");
    await discounts.nth(1).fill("9.5");
    await discounts.nth(2).fill("8");
    await mp.getByRole("button", { name: "保存" }).click();
    const box = mp.locator(".levels-warning");
    await assertText(box, "等级“银卡”的折扣(9.5折)高于低等级“普通会员”(9折)");
    await mp.screenshot({ path: shot("main-window-levels-warning.png") });
    await box.getByRole("button", { name: "仍然保存" }).click();
    await assertText(mp.locator(".el-message"), "会员等级已保存");
    // Away and back: the list comes from the program again.
    await mp.evaluate(() => (location.hash = "#/"));
    await mp.locator(".level-row").first().waitFor({ state: "detached" });
    await mp.evaluate(() => (location.hash = "#/levels"));
    await mp.locator(".level-row input[name=name]").first().waitFor();
    await waitUntil(async () => (await names()).join() === "普通会员,银卡,金卡", "the saved list read again");
    assert.equal(await mp.locator(".level-row input[name=discount]").nth(1).inputValue(), "9.5");
    await mp.evaluate(() => (location.hash = "#/"));
  });
}
