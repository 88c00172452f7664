import type {
  AftersaleSettings,
  GlobalShortcutSettings,
  LayoutSettings,
  MenuShortcutSettings,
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
const get = <T>(m: string) => () => call<T>(S, m);
const save =
  <T>(m: string) =>
  (v: T) =>
    call(S, m, v);

export const Settings = {
  openWindow: (tab = "") => call(S, "OpenWindow", tab),
  getStartup: get<StartupSettings>("GetStartupSettings"),
  saveStartup: save<StartupSettings>("SaveStartupSettings"),
  getShortcut: get<ShortcutSettings>("GetShortcutSettings"),
  saveShortcut: save<ShortcutSettings>("SaveShortcutSettings"),
  getGlobalShortcuts: () => call<GlobalShortcutSettings>(S, "GetGlobalShortcutSettings"),
  saveGlobalShortcuts: (items: ShortcutSaveItem[]) => call(S, "SaveGlobalShortcutSettings", { items }),
  setGlobalShortcutCapture: (active: boolean) => call(S, "SetGlobalShortcutCapture", { active }),
  getMenuShortcuts: () => call<MenuShortcutSettings>(S, "GetMenuShortcutSettings"),
  saveMenuShortcuts: (items: ShortcutSaveItem[]) => call(S, "SaveMenuShortcutSettings", { items }),
  setMenuShortcutCapture: (active: boolean) => call(S, "SetMenuShortcutCapture", { active }),
  getLayout: get<LayoutSettings>("GetLayoutSettings"),
  saveLayout: save<LayoutSettings>("SaveLayoutSettings"),
  resetWindowSizes: () => call(S, "ResetWindowSizes"),
  getWechat: get<WechatSettings>("GetWechatSettings"),
  saveWechat: save<WechatSettings>("SaveWechatSettings"),
  getUpdate: get<UpdateSettings>("GetUpdateSettings"),
  saveUpdate: save<UpdateSettings>("SaveUpdateSettings"),
  getAftersale: get<AftersaleSettings>("GetAftersaleSettings"),
  saveAftersale: save<AftersaleSettings>("SaveAftersaleSettings"),
  getReminder: get<ReminderSettings>("GetReminderSettings"),
  saveReminder: save<ReminderSettings>("SaveReminderSettings"),
  getTemplate: get<TemplateSettings>("GetTemplateSettings"),
  saveTemplate: save<TemplateSettings>("SaveTemplateSettings"),
  getPos: get<PosSettings>("GetPosSettings"),
  savePos: save<PosSettings>("SavePosSettings"),
};
