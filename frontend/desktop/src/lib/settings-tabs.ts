// The settings window's tabs and the names other screens use to open one of
// them (a few names are sections of a bigger tab).

export interface SettingsTab {
  name: string;
  label: string;
  founderOnly?: boolean;
}

export const settingsTabs: SettingsTab[] = [
  { name: "store", label: "门店信息" },
  { name: "prefs", label: "偏好设置" },
  { name: "shortcuts", label: "快捷键" },
  { name: "template", label: "消息模板" },
  { name: "print", label: "小票打印" },
  { name: "external", label: "外部连接" },
  { name: "reminder", label: "到期提醒" },
  { name: "aftersale", label: "售后时限", founderOnly: true },
  { name: "db", label: "数据库", founderOnly: true },
];

const sections: Record<string, string> = {
  appearance: "prefs",
  pos: "prefs",
  startup: "prefs",
  speech: "prefs",
  update: "prefs",
  wechat: "external",
  mobile: "external",
  connector: "external",
};

export function visibleTabs(founder: boolean): SettingsTab[] {
  return settingsTabs.filter((t) => founder || !t.founderOnly);
}

// Where a requested tab name leads; null for a name this page does not know
// or may not show (it is then ignored).
export function resolveTab(raw: unknown, founder: boolean): { tab: string; section?: string } | null {
  if (typeof raw !== "string") return null;
  const name = raw.trim();
  if (name in sections) return { tab: sections[name], section: name };
  return visibleTabs(founder).some((t) => t.name === name) ? { tab: name } : null;
}
