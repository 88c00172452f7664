import type {
  NotificationAction,
  NotificationActionKey,
  NotificationListRequest,
  NotificationResponse,
  NotificationType,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { NotificationAction, NotificationListRequest, NotificationType } from "@tellam/api-types";
export type NotificationItem = NotificationResponse;

const S = "Notification";

export const Notification = {
  list: (r: NotificationListRequest) => call(S, "List", r),
  unreadCount: () => call(S, "UnreadCount"),
  get: (id: number) => call(S, "Get", id),
  openWindow: () => call(S, "OpenWindow"),
  openDetailWindow: (id: number) => call(S, "OpenDetailWindow", id),
  markRead: (id: number) => call(S, "MarkRead", id),
  markUnread: (id: number) => call(S, "MarkUnread", id),
  remove: (id: number) => call(S, "Delete", id),
  markAllRead: () => call(S, "MarkAllRead"),
};

export const notificationTypeLabels: Record<NotificationType, string> = {
  times_card_expiring: "计次卡到期",
  update_available: "版本更新",
};

// What a message of a type these pages were not built with is called: a
// newer program may send one, and its code means nothing to the shop owner.
export const otherNotificationTypeLabel = "其他消息";

export function notificationTypeLabel(type: string): string {
  return Object.hasOwn(notificationTypeLabels, type)
    ? notificationTypeLabels[type as NotificationType]
    : otherNotificationTypeLabel;
}

// The buttons of a message open the windows of other screen areas.
const actionHandlers: Record<NotificationActionKey, (a: NotificationAction) => Promise<unknown>> = {
  open_member: (a) => call("Member", "OpenDetailWindow", a.targetId),
  open_times_card: (a) => call("TimesCard", "OpenDetailWindow", a.targetId),
  open_updater: () => call("Updater", "OpenUpdateWindow"),
};

export const unsupportedActionText = "该消息包含暂不支持的操作，请升级客户端";

export function runAction(a: NotificationAction): Promise<unknown> {
  // A newer program may send a key these pages do not know.
  const h = isKnownAction(a.key) ? actionHandlers[a.key] : undefined;
  if (!h) return Promise.reject({ kind: "RuntimeError", message: unsupportedActionText, cause: null });
  return h(a);
}

export function isKnownAction(key: string): key is NotificationActionKey {
  return Object.hasOwn(actionHandlers, key);
}
