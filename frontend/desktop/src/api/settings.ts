import type {
  AftersaleSettings,
  LayoutSettings,
  PosSettings,
  ReminderSettings,
  ShortcutSaveItem,
  ShortcutSettings,
  StartupSettings,
  TemplateSettings,
  UpdateSettings,
  WechatSettings,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type {
  AftersaleSettings,
  GlobalShortcutItem,
  LayoutSettings,
  MenuShortcutItem,
  PosSettings,
  ReminderSettings,
  ShortcutSettings,
  StartupSettings,
  TemplateSettings,
  UpdateSettings,
  WechatSettings,
} from "@tellam/api-types";
export type ShortcutValue = ShortcutSaveItem;

const S = "Settings";

export const Settings = {
  openWindow: (tab = "") => call(S, "OpenWindow", tab),
  getStartup: () => call(S, "GetStartupSettings"),
  saveStartup: (v: StartupSettings) => call(S, "SaveStartupSettings", v),
  getShortcut: () => call(S, "GetShortcutSettings"),
  saveShortcut: (v: ShortcutSettings) => call(S, "SaveShortcutSettings", v),
  getGlobalShortcuts: () => call(S, "GetGlobalShortcutSettings"),
  saveGlobalShortcuts: (items: ShortcutSaveItem[]) => call(S, "SaveGlobalShortcutSettings", { items }),
  setGlobalShortcutCapture: (active: boolean) => call(S, "SetGlobalShortcutCapture", { active }),
  getMenuShortcuts: () => call(S, "GetMenuShortcutSettings"),
  saveMenuShortcuts: (items: ShortcutSaveItem[]) => call(S, "SaveMenuShortcutSettings", { items }),
  setMenuShortcutCapture: (active: boolean) => call(S, "SetMenuShortcutCapture", { active }),
  getLayout: () => call(S, "GetLayoutSettings"),
  saveLayout: (v: LayoutSettings) => call(S, "SaveLayoutSettings", v),
  resetWindowSizes: () => call(S, "ResetWindowSizes"),
  getWechat: () => call(S, "GetWechatSettings"),
  saveWechat: (v: WechatSettings) => call(S, "SaveWechatSettings", v),
  getUpdate: () => call(S, "GetUpdateSettings"),
  saveUpdate: (v: UpdateSettings) => call(S, "SaveUpdateSettings", v),
  getAftersale: () => call(S, "GetAftersaleSettings"),
  saveAftersale: (v: AftersaleSettings) => call(S, "SaveAftersaleSettings", v),
  getReminder: () => call(S, "GetReminderSettings"),
  saveReminder: (v: ReminderSettings) => call(S, "SaveReminderSettings", v),
  getTemplate: () => call(S, "GetTemplateSettings"),
  saveTemplate: (v: TemplateSettings) => call(S, "SaveTemplateSettings", v),
  getPos: () => call(S, "GetPosSettings"),
  savePos: (v: PosSettings) => call(S, "SavePosSettings", v),
};
