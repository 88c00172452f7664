// The member picker beside the member search of the recharge window: the
// window asks the program for the picker with a request of its own, the
// picker lists and searches the members, and only the window that asked
// takes the member chosen there. Escape and an opener that gives up close
// the picker without a choice. The till takes its customer the same way.
import assert from "node:assert/strict";
import { assertText, waitUntil, windowTitled } from "../lib.mjs";

// As the cashier: the members are made by the steps.
export async function seed(shop) {
  await shop.account1();
  await shop.cashier();
  await shop.logInCashier();
}

export default async function memberPicker(s) {
  const { step, shot } = s;
  const mp = s.main.page;
  let recharge;
  // The bridge calls go through the opener under test: the recharge window,
  // then the till.
  let opener;
  const bp = () => opener.page;
  const openWindows = () => bp().evaluate(() => window.tellam.call("Window", "ListOpenWindows"));
  let requests = [];
  const pickerRequests = (route) => {
    const body = JSON.parse(route.request().postData() || "{}");
    if (body.service === "MemberPicker" && body.method === "OpenPicker") requests.push(body.args[0]);
    return route.continue();
  };

  // The picker window the program opened, shown in a tab under its own name
  // and with the route the program gave it.
  const openPicker = async (request) => {
    const name = await windowTitled(s.program, "选择会员");
    const query = new URLSearchParams({ opener: request.opener, requestId: request.requestId });
    if (request.memberId) query.set("memberId", String(request.memberId));
    const picker = await s.open(name, `/member-picker?${query}`, { width: 900, height: 680 });
    await picker.page.locator(".member-picker-row").first().waitFor();
    return picker;
  };
  const closed = async (picker) => {
    await waitUntil(() => picker.ops.includes("close"), "the picker closed itself");
    await picker.page.close();
    s.forget(picker.page);
  };

  await step("the recharge window opens the member picker with a request of its own", async () => {
    await mp.evaluate(async () => {
      const levels = await window.tellam.call("MemberLevel", "List");
      for (const [nickname, phone] of [["挑选甲", "13912340101"], ["挑选乙", "13912340102"]]) {
        await window.tellam.call("Member", "Create", { nickname, phone, wechatId: "", levelId: levels[0].id });
      }
    });
    recharge = await s.open("w-recharge-picker", "/recharge", { width: 1080, height: 700 });
    opener = recharge;
    const rp = recharge.page;
    await rp.route("**/bridge/call", pickerRequests);
    await rp.getByRole("button", { name: "选择会员" }).click();
    await waitUntil(() => requests.length === 1, "the window asked for the picker");
    const [request] = requests;
    assert.match(request.requestId, /^[0-9a-f]{32}$/);
    assert.equal(request.opener, "w-recharge-picker");
    assert.equal(request.memberId, 0);
  });

  await step("the picker searches as the operator types and on a new member, and the choice reaches only its opener", async () => {
    const picker = await openPicker(requests[0]);
    const pp = picker.page;
    const rows = pp.locator(".member-picker-row");
    await waitUntil(async () => !(await pp.evaluate(() => location.hash)).includes("?"), "the request left the address");

    await pp.locator(".member-picker-search input").fill("挑选");
    await waitUntil(async () => (await rows.count()) === 2, "two members found");
    await pp.locator(".member-picker-search input").fill("tiaoxuanyi");
    await waitUntil(async () => (await rows.count()) === 1, "one member by pinyin");
    await assertText(rows, "挑选乙");
    await pp.locator(".member-picker-search input").fill("挑选");
    await waitUntil(async () => (await rows.count()) === 2, "both again");
    // A member made elsewhere shows up without typing.
    await bp().evaluate(async () => {
      const levels = await window.tellam.call("MemberLevel", "List");
      await window.tellam.call("Member", "Create", { nickname: "挑选丙", phone: "13912340103", wechatId: "", levelId: levels[0].id });
      await window.tellam.emit("member-saved", true);
    });
    await waitUntil(async () => (await rows.count()) === 3, "the new member listed");

    // An answer to another request is not the recharge window's.
    await bp().evaluate(() => window.tellam.emit("member-picker-selected", { requestId: "f".repeat(32), memberId: 1 }));
    const search = pp.locator(".member-picker-search input");
    await waitUntil(async () => (await pp.locator(".member-picker-row.active").count()) === 1, "a row highlighted");
    for (let i = 0; i < 3 && !(await pp.locator(".member-picker-row.active").innerText()).includes("挑选乙"); i++) {
      await search.press("ArrowDown");
    }
    await assertText(pp.locator(".member-picker-row.active"), "挑选乙");
    await pp.screenshot({ path: shot("member-picker.png") });
    await search.press("Enter");
    await closed(picker);
    await assertText(recharge.page.locator(".rw-member-card"), "挑选乙");
    await assertText(recharge.page.locator(".rw-member-card"), "0102");
  });

  await step("Escape closes the picker without a choice, and a giving-up opener closes it", async () => {
    const rp = recharge.page;
    requests = [];
    await rp.getByRole("button", { name: "选择会员" }).click();
    await waitUntil(() => requests.length === 1, "the second request");
    assert.ok(requests[0].memberId > 0, "the current member goes with the request");
    let picker = await openPicker(requests[0]);
    await assertText(picker.page.locator(".member-picker-row.active.current"), "挑选乙");
    await picker.page.keyboard.press("Escape");
    await closed(picker);
    await assertText(rp.locator(".rw-member-card"), "挑选乙");

    requests = [];
    await rp.getByRole("button", { name: "选择会员" }).click();
    await waitUntil(() => requests.length === 1, "the third request");
    picker = await openPicker(requests[0]);
    await bp().evaluate(() => window.tellam.emit("member-picker-dismiss", { opener: "main" }));
    await bp().evaluate(() => window.tellam.emit("member-picker-dismiss", { opener: "w-recharge-picker" }));
    await closed(picker);
    await waitUntil(async () => !(await openWindows()).some((w) => w.title === "选择会员"), "the picker window is gone");
    await rp.unroute("**/bridge/call", pickerRequests);
    await rp.close();
    s.forget(rp);
  });

  await step("the till takes its customer from the picker", async () => {
    const till = await s.open("w-pos-picker", "/pos", { width: 1080, height: 700 });
    opener = till;
    const tp = till.page;
    requests = [];
    await tp.route("**/bridge/call", pickerRequests);
    await tp.getByRole("button", { name: "选择会员" }).click();
    await waitUntil(() => requests.length === 1, "the till asked for the picker");
    assert.equal(requests[0].opener, "w-pos-picker");
    const picker = await openPicker(requests[0]);
    const pp = picker.page;
    await pp.locator(".member-picker-search input").fill("挑选甲");
    await waitUntil(async () => (await pp.locator(".member-picker-row").count()) === 1, "one member found");
    await pp.locator(".member-picker-row").first().click();
    await closed(picker);
    await assertText(tp.locator(".pos-member-card"), "挑选甲");
    await tp.unroute("**/bridge/call", pickerRequests);
    await tp.close();
    s.forget(tp);
  });
}
