// The message centre's pages against a stand-in for the Notification
// service (no part of the program posts messages yet): what the pages ask
// for, and how they show what they get.
const messages = () => [
  {
    id: 7,
    createdAt: "2026-03-01T09:30:00+08:00",
    type: "times_card_expiring",
    title: "会员张三的计次卡即将到期",
    content: '<img src="x" onerror="window.__pwned=1"><b>剩余 2 次</b>\n请提醒会员尽快使用。',
    targetType: "times_card",
    targetId: 5,
    memberId: 3,
    isRead: false,
    readAt: null,
    actions: [
      { key: "open_times_card", label: "查看计次卡", targetId: 5 },
      { key: "open_member", label: "查看会员", targetId: 3 },
    ],
  },
  {
    id: 6,
    createdAt: "2026-02-28T18:00:00+08:00",
    type: "update_available",
    title: "发现新版本 1.2.0",
    content: "新版本已发布。",
    targetType: "none",
    targetId: 0,
    memberId: 0,
    isRead: true,
    readAt: "2026-02-28T19:00:00+08:00",
    actions: [
      { key: "open_updater", label: "检查更新", targetId: 0 },
      { key: "open_future", label: "新功能", targetId: 0 },
    ],
  },
];

// Routes the page's Notification calls to the stand-in; every other call
// reaches the program. Returns the list of calls made.
export async function standInNotifications(page) {
  const calls = [];
  const rows = messages();
  await page.route("**/bridge/call", async (route) => {
    const body = JSON.parse(route.request().postData() || "{}");
    if (body.service !== "Notification") return route.continue();
    const [arg] = body.args || [];
    calls.push({ method: body.method, arg });
    let result = null;
    switch (body.method) {
      case "List": {
        const list = rows.filter((m) => arg.isRead === undefined || m.isRead === arg.isRead);
        result = { total: list.length, list };
        break;
      }
      case "UnreadCount":
        result = rows.filter((m) => !m.isRead).length;
        break;
      case "Get":
        result = rows.find((m) => m.id === arg);
        break;
      case "MarkRead":
      case "MarkUnread": {
        const m = rows.find((r) => r.id === arg);
        if (m) m.isRead = body.method === "MarkRead";
        break;
      }
    }
    return route.fulfill({ contentType: "application/json", body: JSON.stringify({ result }) });
  });
  return calls;
}
