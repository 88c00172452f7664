import { call } from "../lib/bridge";

export interface StartupSettings {
  autostart: boolean;
  minimizeToTray: boolean;
}
export interface ShortcutSettings {
  checkout: "ctrl+enter" | "enter";
}
export interface GlobalShortcutItem {
  id: string;
  label: string;
  accelerator: string;
  registered: boolean;
}
export interface MenuShortcutItem {
  id: string;
  group: string;
  groupLabel: string;
  label: string;
  accelerator: string;
  defaultAccelerator: string;
}
export interface ShortcutValue {
  id: string;
  accelerator: string;
}
export interface LayoutSettings {
  mode: "top" | "mix" | "mixSub";
}
export interface WechatSettings {
  autoOpenPos: boolean;
  openTarget: "pos" | "memberDetail" | "recharge" | "none";
  nameMatchRegex: string;
  nameReplaceTemplate: string;
  supported: boolean;
}
export interface UpdateSettings {
  autoCheck: boolean;
}
export interface AftersaleSettings {
  cancelWindowHours: number;
  refundWindowHours: number;
}
export interface ReminderSettings {
  enabled: boolean;
  advanceDays: number;
}
export interface TemplateSettings {
  checkout: string;
  timesCardCheckout: string;
  recharge: string;
}
export interface PosSettings {
  itemOrderByHabit: boolean;
  giftItemEnabled: boolean;
  layout: "" | "standard" | "classic";
  effectiveLayout: string;
  availableLayouts: string[];
}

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
  getGlobalShortcuts: () => call<{ items: GlobalShortcutItem[] }>(S, "GetGlobalShortcutSettings"),
  saveGlobalShortcuts: (items: ShortcutValue[]) => call(S, "SaveGlobalShortcutSettings", { items }),
  setGlobalShortcutCapture: (active: boolean) => call(S, "SetGlobalShortcutCapture", { active }),
  getMenuShortcuts: () => call<{ items: MenuShortcutItem[] }>(S, "GetMenuShortcutSettings"),
  saveMenuShortcuts: (items: ShortcutValue[]) => call(S, "SaveMenuShortcutSettings", { items }),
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
