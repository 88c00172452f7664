// The message centre and the message detail window: the program's own
// (empty) list, then a stand-in's messages shown as text, their buttons and
// the read marks.
import assert from "node:assert/strict";
import { assertText } from "../lib.mjs";
import { standInNotifications } from "../messages.mjs";

export const seed = (shop) => shop.account1();

export default async function messageCentre(s) {
  const { step, shot } = s;

  await step("the message centre of the program lists its messages, none so far", async () => {
    const centre = await s.open("w-centre", "/notifications", { width: 800, height: 700 });
    await assertText(centre.page.locator(".nc-list"), "暂无消息");
    await centre.page.close();
    s.forget(centre.page);
  });

  await step("the message centre shows message texts as text and runs a message's buttons", async () => {
    const centre = await s.open("w-centre", "/notifications", { width: 800, height: 700 }, standInNotifications);
    const cp = centre.page;
    const item = cp.locator(".nc-item", { hasText: "会员张三" });
    await assertText(item.locator(".nc-content"), '<img src="x" onerror="window.__pwned=1"><b>剩余 2 次</b>');
    assert.equal(await item.locator(".nc-content img, .nc-content b").count(), 0, "no markup from a message");
    assert.equal(await cp.evaluate(() => window.__pwned), undefined);
    // The stand-in's member 3 is no member of the program.
    await item.getByRole("button", { name: "查看会员" }).click();
    await assertText(cp.locator(".el-message--error"), "会员不存在");
    assert.deepEqual(
      centre.calls.filter((c) => c.method === "MarkRead").map((c) => c.arg),
      [7],
      "a message's button marks it read first",
    );
    await cp.locator(".nc-item", { hasText: "新版本" }).getByRole("button", { name: "新功能" }).click();
    await assertText(cp.locator(".el-message--warning"), "该消息包含暂不支持的操作，请升级客户端");
    await cp.locator(".el-radio-button", { hasText: "未读" }).click();
    await cp.waitForFunction(() => document.querySelectorAll(".nc-item").length === 0);
    const lists = centre.calls.filter((c) => c.method === "List");
    assert.deepEqual(lists.at(-1).arg, { page: 1, pageSize: 10, isRead: false });
    await cp.locator(".el-radio-button", { hasText: "全部" }).click();
    await cp.locator(".nc-item").first().waitFor();
    await cp.screenshot({ path: shot("message-centre.png") });
    assert.deepEqual(centre.problems, []);
    await cp.close();
    s.forget(cp);
  });

  await step("the message detail window reads an unread message when it opens it", async () => {
    const detail = await s.open("w-detail", "/notification-detail/7", { width: 520, height: 660 }, standInNotifications);
    await assertText(detail.page.locator(".nd-title"), "会员张三的计次卡即将到期");
    await detail.page.waitForFunction(() => document.querySelector(".nd-meta")?.textContent?.includes("已读"));
    assert.deepEqual(
      detail.calls.map((c) => c.method).filter((m) => m === "Get" || m === "MarkRead"),
      ["Get", "MarkRead"],
    );
    await detail.page.screenshot({ path: shot("message-detail.png") });
    await detail.page.close();
    s.forget(detail.page);
  });
}
