// The employee picker window on its own route: it filters the one list it
// reads, keeps the selection it was given, takes a new request from the
// context event and answers with the request id it holds.
import assert from "node:assert/strict";
import { assertText, waitUntil } from "../lib.mjs";

export async function seed(shop) {
  await shop.account1();
  await shop.staff();
}

export default async function employeePicker(s) {
  const { step, shot } = s;
  const mp = s.main.page;

  await step("the employee picker confirms the chosen employees to the request it holds", async () => {
    // The main window stands in for an opener and records the answers.
    await mp.evaluate(() => {
      window.__employeesConfirmed = [];
      window.tellam.on("employee-picker-confirmed", (e) => window.__employeesConfirmed.push(e.data));
    });
    const ids = await mp.evaluate(async () => {
      const r = await window.tellam.call("Employee", "List", { page: 1, pageSize: 0, keyword: "", levelId: 0, status: "" });
      return Object.fromEntries(r.list.map((e) => [e.name, e.id]));
    });
    assert.ok(ids["张三"] && ids["李四"], `employees: ${JSON.stringify(ids)}`);

    const picker = await s.open(
      "w-employee-picker",
      `/employee-picker?opener=main&requestId=req1&selected=${ids["张三"]}`,
      { width: 760, height: 620 },
    );
    const pp = picker.page;
    const tiles = pp.locator(".employee-tile");
    await assertText(tiles.first(), "张三");
    assert.equal(await tiles.count(), 2);
    await waitUntil(async () => !(await pp.evaluate(() => location.hash)).includes("?"), "the request left the address");
    assert.equal(await pp.locator(".employee-tile.chosen").count(), 1, "the opener's selection is kept");

    const search = pp.locator(".employee-picker-search input");
    for (const [keyword, name] of [["ls", "李四"], ["zhang", "张三"], [String(ids["李四"]), "李四"]]) {
      await search.fill(keyword);
      await waitUntil(async () => (await tiles.count()) === 1, `one tile for ${keyword}`);
      await assertText(tiles, name);
    }
    await search.fill("");
    await pp.locator(".employee-picker-level").click();
    await pp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: "技师" }).click();
    await waitUntil(async () => (await tiles.count()) === 1, "one employee of the level");
    await pp.locator(".employee-picker-level").click();
    await pp.locator(".el-select-dropdown:visible .el-select-dropdown__item", { hasText: "全部职级" }).click();
    await waitUntil(async () => (await tiles.count()) === 2, "every level again");

    // A second request reaches the open picker through the context event:
    // its selection replaces the first one's, and the answer carries its id.
    await mp.evaluate(
      (id) => window.tellam.emit("employee-picker-context", { requestId: "req2", opener: "main", employeeIds: [id] }),
      ids["李四"],
    );
    await waitUntil(async () => (await pp.locator(".employee-tile.chosen").innerText()).includes("李四"), "the new selection");
    await tiles.filter({ hasText: "张三" }).click();
    await waitUntil(async () => (await pp.locator(".employee-tile.chosen").count()) === 2, "two chosen");
    await pp.screenshot({ path: shot("employee-picker.png") });

    await pp.keyboard.press("Enter");
    await waitUntil(async () => (await mp.evaluate(() => window.__employeesConfirmed.length)) === 1, "the answer arrived");
    const [answer] = await mp.evaluate(() => window.__employeesConfirmed);
    assert.deepEqual(answer, { requestId: "req2", employeeIds: [ids["李四"], ids["张三"]] });
    await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
    await pp.close();
    s.forget(pp);
  });

  await step("from the keyboard alone: Enter picks the one employee found, or the one the arrows moved to", async () => {
    const ids = await mp.evaluate(async () => {
      const r = await window.tellam.call("Employee", "List", { page: 1, pageSize: 0, keyword: "", levelId: 0, status: "" });
      return Object.fromEntries(r.list.map((e) => [e.name, e.id]));
    });
    const answers = () => mp.evaluate(() => window.__employeesConfirmed);
    const cases = [
      { requestId: "req3", keys: ["l", "s"], picked: "李四" },
      { requestId: "req4", keys: ["ArrowDown", "ArrowDown"], picked: "李四" },
      { requestId: "req5", keys: ["ArrowUp", "ArrowUp"], picked: "张三" },
    ];
    for (const c of cases) {
      const before = (await answers()).length;
      const picker = await s.open(c.requestId, `/employee-picker?opener=main&requestId=${c.requestId}`, { width: 760, height: 620 });
      const pp = picker.page;
      await assertText(pp.locator(".employee-tile").first(), "张三");
      await waitUntil(() => pp.evaluate(() => !!document.activeElement?.closest(".employee-picker-search")), "the search has the cursor");
      for (const k of c.keys) await pp.keyboard.press(k);
      if (c.keys[0].startsWith("Arrow")) await assertText(pp.locator(".employee-tile.cursor"), c.picked);
      else await waitUntil(async () => (await pp.locator(".employee-tile").count()) === 1, "one employee found");
      await pp.keyboard.press("Enter");
      await waitUntil(async () => (await answers()).length === before + 1, `the answer to ${c.requestId}`);
      assert.deepEqual((await answers())[before], { requestId: c.requestId, employeeIds: [ids[c.picked]] });
      await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
      await pp.close();
      s.forget(pp);
    }
  });
}
