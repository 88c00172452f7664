// The main window's navigation: the same screens, names and rights as the
// program's application menu, so that the menu, its shortcuts and the page
// always agree.

import type { Role, UILayoutMode } from "@tellam/api-types";

export type RoleClass = 0 | 1 | 2; // nobody, cashier, manager

export interface NavItem {
  id: string;
  label: string;
  route: string;
  managerOnly: boolean;
}

export interface NavGroup {
  key: string;
  label: string;
  // Runs of items; the menu draws a separator between runs.
  sections: NavItem[][];
}

const item = (id: string, label: string, route: string, managerOnly = false): NavItem => ({
  id,
  label,
  route,
  managerOnly,
});

const groups: NavGroup[] = [
  {
    key: "system",
    label: "系统",
    sections: [
      [item("nav-dashboard", "工作台", "/dashboard"), item("open-pos", "收银台", "/pos")],
      [
        item("nav-items", "消费项目", "/items", true),
        item("nav-packs", "充值套餐", "/packs", true),
        item("nav-admins", "账号管理", "/admins", true),
      ],
    ],
  },
  {
    key: "member",
    label: "会员",
    sections: [
      [
        item("nav-members", "会员管理", "/members"),
        item("open-member-create", "新增会员", "/members?action=create"),
        item("open-recharge", "会员充值", "/recharge"),
        item("open-withdrawal", "会员提现", "/withdrawal"),
      ],
      [item("nav-levels", "会员等级", "/levels", true)],
    ],
  },
  {
    key: "employee",
    label: "员工",
    sections: [
      [
        item("nav-employees", "员工管理", "/employees", true),
        item("nav-employee-levels", "职级管理", "/employee-levels", true),
        item("nav-commission-stats", "提成汇总", "/commission-stats", true),
        item("nav-commission-presets", "提成预设", "/commission-presets", true),
      ],
    ],
  },
  {
    key: "timed-service",
    label: "计时服务",
    sections: [
      [item("nav-timed-services", "服务列表", "/timed-services")],
      [
        item("nav-timed-service-tables", "桌台管理", "/timed-service-tables", true),
        item("nav-timed-service-templates", "计费方案", "/timed-service-templates", true),
      ],
    ],
  },
  {
    key: "times-card",
    label: "计次卡",
    sections: [
      [item("open-times-card", "开卡", "/times-card-open")],
      [
        item("nav-times-cards", "计次卡管理", "/times-cards", true),
        item("nav-times-card-templates", "卡种管理", "/times-card-templates", true),
      ],
    ],
  },
  {
    key: "flow",
    label: "流水",
    sections: [
      [
        item("nav-bills", "消费账单", "/bills"),
        item("nav-recharge-records", "充值记录", "/recharge-records"),
        item("nav-withdrawal-records", "提现记录", "/withdrawal-records"),
        item("nav-trade-records", "交易记录", "/trade-records"),
      ],
    ],
  },
  {
    key: "stats",
    label: "统计",
    sections: [[item("nav-cash-stats", "收支统计", "/cash-stats", true), item("nav-balance-stats", "余额统计", "/balance-stats", true)]],
  },
  {
    key: "about",
    label: "关于",
    sections: [
      [item("nav-about", "软件信息", "/about"), item("nav-agreement", "服务协议", "/agreement"), item("nav-privacy", "隐私政策", "/privacy")],
    ],
  },
];

export function roleClass(info: { role: Role } | null | undefined): RoleClass {
  if (!info) return 0;
  return info.role === "manager" ? 2 : 1;
}

// The groups and items a role class may see; empty runs and groups drop out.
export function visibleNav(role: RoleClass): NavGroup[] {
  const out: NavGroup[] = [];
  for (const g of groups) {
    if (role === 0 && g.key !== "about") continue;
    const sections = g.sections
      .map((s) => s.filter((i) => !i.managerOnly || role === 2))
      .filter((s) => s.length > 0);
    if (sections.length > 0) out.push({ ...g, sections });
  }
  return out;
}

// The path part of a menu route ("/members?action=create" → "/members").
export function routePath(route: string): string {
  const q = route.indexOf("?");
  return q < 0 ? route : route.slice(0, q);
}

// The group that holds a page, for the layouts that show one group at a time.
export function groupOf(nav: NavGroup[], path: string): string | undefined {
  for (const g of nav) {
    for (const s of g.sections) if (s.some((i) => routePath(i.route) === path)) return g.key;
  }
  return undefined;
}

export type LayoutMode = UILayoutMode;

// Every mode, as the record's keys, so that a mode the program adds fails here.
const layoutModes: Record<LayoutMode, true> = { top: true, mix: true, mixSub: true };

// The stored mode, or "top" for a text that is no mode.
export function layoutMode(value: unknown): LayoutMode {
  return typeof value === "string" && Object.hasOwn(layoutModes, value) ? (value as LayoutMode) : "top";
}
