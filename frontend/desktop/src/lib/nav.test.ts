import { describe, expect, it } from "vitest";
import { groupOf, layoutMode, roleClass, routePath, visibleNav } from "./nav";

const labels = (role: 0 | 1 | 2) => visibleNav(role).map((g) => g.label);
const items = (role: 0 | 1 | 2) => visibleNav(role).flatMap((g) => g.sections.flat());

describe("the main window's navigation", () => {
  it("shows the application menu's groups for each role class", () => {
    expect(labels(2)).toEqual(["系统", "会员", "员工", "计时服务", "计次卡", "流水", "统计", "关于"]);
    expect(labels(1)).toEqual(["系统", "会员", "计时服务", "计次卡", "流水", "关于"]);
    expect(labels(0)).toEqual(["关于"]);
    expect(items(2)).toHaveLength(29);
  });

  it("leaves a cashier no manager screen and no empty run", () => {
    const nav = visibleNav(1);
    expect(items(1).some((i) => i.managerOnly)).toBe(false);
    for (const g of nav) for (const s of g.sections) expect(s.length).toBeGreaterThan(0);
    expect(nav.find((g) => g.key === "system")!.sections).toHaveLength(1);
  });

  it("finds the group of a page by its path, queries aside", () => {
    const nav = visibleNav(2);
    expect(routePath("/members?action=create")).toBe("/members");
    expect(groupOf(nav, "/admins")).toBe("system");
    expect(groupOf(nav, "/members")).toBe("member");
    expect(groupOf(nav, "/nowhere")).toBeUndefined();
    expect(groupOf(visibleNav(1), "/admins")).toBeUndefined();
  });

  it("takes the role class from the account's role and falls back to the top layout", () => {
    expect(roleClass(null)).toBe(0);
    expect(roleClass({ role: "cashier" })).toBe(1);
    expect(roleClass({ role: "manager" })).toBe(2);
    expect(layoutMode("mixSub")).toBe("mixSub");
    expect(layoutMode("mixGroup")).toBe("top");
  });
});
