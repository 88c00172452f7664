import { reactive } from "vue";
import { Notification, type NotificationItem } from "../api/notification";
import { on } from "./bridge";

// The main window's view of the message centre: the five newest messages and
// the shop-wide unread count, reloaded on every "notification-changed".
export const messages = reactive({ latest: [] as NotificationItem[], unread: 0 });

let listening = false;

export async function loadMessages(): Promise<void> {
  try {
    const [page, unread] = await Promise.all([Notification.list({ page: 1, pageSize: 5 }), Notification.unreadCount()]);
    messages.latest = page.list ?? [];
    messages.unread = unread ?? 0;
  } catch {
    messages.latest = [];
    messages.unread = 0;
  }
}

export function watchMessages(): void {
  if (listening) return;
  listening = true;
  on("notification-changed", () => void loadMessages());
}
