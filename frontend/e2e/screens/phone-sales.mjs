// Selling from a phone: the program starts with phone access switched on;
// a cashier logs in on a phone, scrolls the member list, finds a member by
// the last four digits of the phone, recharges a pack and checks a cart out
// from the balance, which falls. The desktop's event stream hears nothing
// of those sales (a recharge cancelled at the desktop afterwards shows that
// it listens). Then the desktop switches a pack off and deletes a member
// under the phone's eyes.
import assert from "node:assert/strict";
import { assertText, freePort, startPhones, waitUntil } from "../lib.mjs";
import { CASHIER } from "../seed.mjs";

let port = 0;
export async function env() {
  port = await freePort();
  return { TELLAM_MOBILE_ENABLED: "true", TELLAM_MOBILE_PORT: String(port) };
}

// The shop the phone finds: 王小明 with 500 元 and 22 further members, so
// that the list has a second page.
let memberId = 0;
let desk;
export async function seed(shop) {
  desk = shop;
  await shop.account1();
  await shop.cashier();
  await shop.items();
  await shop.packs();
  await shop.call("RechargePack", "Create", { name: "充500送80", rechargeAmt: 50000, giftAmt: 8000 });
  memberId = await shop.member("王小明", "13912345678", 50000);
  for (let i = 1; i <= 22; i++) await shop.member(`顾客${String(i).padStart(2, "0")}`, `137000000${String(i).padStart(2, "0")}`);
}
export const withMainWindow = false;

// The bridge's event stream as a desktop window hears it: every event's
// name, in order.
async function listen(program) {
  const names = [];
  const abort = new AbortController();
  const res = await fetch(`${program.url}/bridge/events`, {
    headers: { Authorization: `Bearer ${program.token}` },
    signal: abort.signal,
  });
  assert.equal(res.status, 200);
  let connected = false;
  const reading = (async () => {
    const decoder = new TextDecoder();
    let buffered = "";
    try {
      for await (const chunk of res.body) {
        buffered += decoder.decode(chunk, { stream: true });
        let end;
        while ((end = buffered.indexOf("\n\n")) >= 0) {
          const record = buffered.slice(0, end);
          buffered = buffered.slice(end + 2);
          if (record.startsWith(": connected")) connected = true;
          if (record.startsWith("data: ")) names.push(JSON.parse(record.slice(6)).name);
        }
      }
    } catch {
      // aborted at the end
    }
  })();
  await waitUntil(() => connected, "the event stream to connect");
  return {
    names,
    async close() {
      abort.abort();
      await reading;
    },
  };
}

const yuan = (text) => text.replace(/[¥\s]/g, "");
// "12.34" → 1234, for comparing amounts read off the page without floats.
const fen = (text) => {
  const m = /^(-?)(\d+)\.(\d{2})$/.exec(yuan(text));
  assert.ok(m, `an amount: ${text}`);
  return (m[1] ? -1 : 1) * (Number(m[2]) * 100 + Number(m[3]));
};
const shown = (f) => `${Math.trunc(f / 100)}.${String(f % 100).padStart(2, "0")}`;

export default async function phoneSales(s) {
  const { step, shot, program } = s;
  const base = `http://127.0.0.1:${port}`;
  let phones;
  let events;
  let p;
  let balance = 50000;

  try {
    await step("the phone server is up with the program", async () => {
      await waitUntil(async () => {
        const r = await fetch(`${base}/api/mobile/health`).catch(() => null);
        return r !== null && r.status === 200;
      }, "the phone server's health answer");
      events = await listen(program);
      phones = await startPhones();
      p = await phones.newPhone();
    });

    await step("a cashier logs in on the phone and sees the day's figures", async () => {
      await p.goto(`${base}/#/members`);
      // Without a session every page but the home page asks for the login.
      await p.locator("input[name=username]").waitFor();
      await p.locator("input[name=username]").fill(CASHIER.username);
      await p.locator("input[name=password]").fill(CASHIER.password);
      await p.getByRole("button", { name: "登录" }).tap();
      await assertText(p.locator(".home-username"), CASHIER.username);
      await p.locator(".home-figures").waitFor();
      await p.locator(".home-trend-day").first().waitFor();
      await assertText(p.locator(".home-recent"), "王小明");
      await p.screenshot({ path: shot("phone-home.png"), fullPage: true });
    });

    await step("the member list loads its next page as the phone scrolls", async () => {
      await p.locator(".home-members").tap();
      await assertText(p.locator(".members-total"), "共 23 位会员");
      const rows = p.locator(".member-row");
      await waitUntil(async () => (await rows.count()) === 20, "the first page of 20");
      await p.screenshot({ path: shot("phone-members.png") });
      await p.locator(".members-end").scrollIntoViewIfNeeded();
      await waitUntil(async () => (await rows.count()) === 23, "the second page");
      await assertText(p.locator(".members-end"), "已全部显示");
    });

    await step("the member is found by the last four digits, the phone number masked", async () => {
      await p.locator("input[name=keyword]").fill("5678");
      await p.getByRole("button", { name: "搜索" }).tap();
      await assertText(p.locator(".members-total"), "共 1 位会员");
      const row = p.locator(".member-row");
      await assertText(row, "139****5678");
      await row.tap();
      await assertText(p.locator(".member-name"), "王小明");
      await assertText(p.locator(".member-phone"), "139****5678");
      await assertText(p.locator(".member-balance"), "¥500.00");
      await p.screenshot({ path: shot("phone-member.png"), fullPage: true });
    });

    await step("a pack recharge shows the new balance and points", async () => {
      await p.locator(".member-recharge").tap();
      await assertText(p.locator(".recharge-pack.is-chosen"), "充100送10");
      await p.locator(".recharge-channel-wechat").tap();
      await p.locator(".recharge-submit").tap();
      const confirm = p.locator(".recharge-confirm");
      await assertText(confirm, "王小明");
      await confirm.getByRole("button", { name: "确认充值" }).tap();
      await confirm.waitFor({ state: "hidden" });
      balance += 11000;
      await assertText(p.locator(".recharge-post-balance"), `¥${shown(balance)}`);
      await p.locator(".recharge-points").waitFor();
      await p.screenshot({ path: shot("phone-recharge.png"), fullPage: true });
    });

    await step("a cart checked out from the balance lowers it", async () => {
      await p.goto(`${base}/#/members/${memberId}/checkout`);
      await assertText(p.locator(".checkout-member-balance"), `¥${shown(balance)}`);
      await p.locator(".checkout-item", { hasText: "洗剪吹" }).tap();
      await p.locator(".checkout-item", { hasText: "洗剪吹" }).tap();
      await p.locator(".checkout-item", { hasText: "烫发" }).tap();
      await assertText(p.locator(".checkout-line", { hasText: "洗剪吹" }), "2");
      await p.locator(".checkout-paid-amount").waitFor();
      const paid = fen(await p.locator(".checkout-paid-amount").innerText());
      assert.equal(fen(await p.locator(".checkout-balance-pay").innerText()), paid, "all of it from the balance");
      assert.equal(await p.locator(".checkout-cash-pay").count(), 0);
      await p.screenshot({ path: shot("phone-checkout-cart.png"), fullPage: true });
      // The first answer is lost on the way back, after the program booked
      // the bill; pressing again sends the same key and books nothing more.
      const keys = [];
      await p.route("**/api/mobile/bills/checkout", async (route) => {
        keys.push(route.request().headers()["idempotency-key"]);
        if (keys.length > 1) return route.continue();
        await route.fetch();
        await route.abort("connectionreset");
      });
      const confirm = p.locator(".checkout-confirm");
      const press = async () => {
        await p.locator(".checkout-submit").tap();
        await confirm.getByRole("button", { name: "确认结账" }).tap();
        await confirm.waitFor({ state: "hidden" });
      };
      await press();
      await assertText(p.locator(".phone-failure"), "连接不上收银电脑");
      await press();
      assert.equal(keys.length, 2);
      assert.match(keys[0], /^[0-9a-f]{32}$/);
      assert.equal(keys[1], keys[0], "the retry sends the key of the first press");
      const after = balance - paid;
      await assertText(p.locator(".checkout-done-balance"), `¥${shown(balance)} → ¥${shown(after)}`);
      balance = after;
      await p.screenshot({ path: shot("phone-checkout-saved.png"), fullPage: true });
      await p.locator(".checkout-next").getByRole("button", { name: "返回" }).tap();
      await assertText(p.locator(".member-balance"), `¥${shown(balance)}`);
      const { total } = await desk.call("Bill", "List", { page: 1, pageSize: 10, memberId });
      assert.equal(total, 1, "one bill for the two presses");
    });

    await step("a checkout from the home page picks its member and takes the rest by WeChat", async () => {
      await p.goto(`${base}/#/home`);
      await p.locator(".home-checkout").tap();
      await assertText(p.locator(".checkout-member-name"), "散客");
      await p.locator(".checkout-pick").tap();
      await p.locator("input[name=pickKeyword]").fill("0001");
      await p.locator(".checkout-picker").getByRole("button", { name: "搜索" }).tap();
      await assertText(p.locator(".checkout-picker-total"), "共 1 位");
      await p.locator(".checkout-picker-row", { hasText: "顾客01" }).tap();
      await assertText(p.locator(".checkout-member-name"), "顾客01");
      await p.locator(".checkout-item", { hasText: "洗剪吹" }).tap();
      await p.locator(".checkout-cash-pay").waitFor();
      const paid = await p.locator(".checkout-paid-amount").innerText();
      assert.equal(await p.locator(".checkout-cash-pay").innerText(), paid, "a member without balance pays it all outside");
      await p.locator(".checkout-channel-wechat").tap();
      await p.screenshot({ path: shot("phone-checkout-picked.png"), fullPage: true });
      await p.locator(".checkout-submit").tap();
      const confirm = p.locator(".checkout-confirm");
      await assertText(confirm, "微信收款");
      await confirm.getByRole("button", { name: "确认结账" }).tap();
      await assertText(p.locator(".checkout-done"), "外部收款（微信）");
    });

    await step("the desktop's event stream heard nothing of the phone's sales", async () => {
      assert.deepEqual(events.names, []);
      // A recharge cancelled at the desktop is heard: the stream was
      // listening all along.
      const { id } = await desk.call("Recharge", "Create", { memberId, rechargeAmt: 100, payChannel: "cash" });
      await desk.call("Recharge", "Cancel", { id, remark: "录错了" });
      await waitUntil(() => events.names.includes("recharge-saved"), "the desktop's recharge event");
      assert.equal(events.names[0], "recharge-saved", "no event came before the desktop's");
    });

    await step("a pack switched off at the desktop after the phone listed it is refused and leaves the list", async () => {
      await p.goto(`${base}/#/members/${memberId}/recharge`);
      await p.locator(".recharge-pack", { hasText: "充500送80" }).tap();
      const { list } = await desk.call("RechargePack", "List", {});
      await desk.call("RechargePack", "SetEnabled", { id: list.find((k) => k.name === "充500送80").id, enabled: false });
      await p.locator(".recharge-submit").tap();
      const confirm = p.locator(".recharge-confirm");
      await confirm.getByRole("button", { name: "确认充值" }).tap();
      await assertText(p.locator(".phone-failure"), "所选充值套餐已停用，请重新选择");
      await waitUntil(async () => (await p.locator(".recharge-pack", { hasText: "充500送80" }).count()) === 0, "the pack to leave the list");
      await assertText(p.locator(".recharge-balance"), `¥${shown(balance)}`);
      await p.screenshot({ path: shot("phone-recharge-pack-off.png"), fullPage: true });
    });

    await step("a member deleted at the desktop after the phone found it reads as gone", async () => {
      await p.goto(`${base}/#/members`);
      await p.locator("input[name=keyword]").fill("0022");
      await p.getByRole("button", { name: "搜索" }).tap();
      const row = p.locator(".member-row", { hasText: "顾客22" });
      await row.waitFor();
      const { list } = await desk.call("Member", "List", { page: 1, pageSize: 10, keyword: "顾客22" });
      await desk.call("Member", "Delete", list[0].id);
      await row.tap();
      await assertText(p.locator(".phone-failure"), "会员不存在或已删除");
      assert.equal(await p.locator(".member-recharge").count(), 0);
    });

    await step("the phone pages had no script error and broke no content policy", async () => {
      assert.deepEqual(phones.problems, []);
    });
  } finally {
    if (events) await events.close();
    if (phones) await phones.close();
  }
}
