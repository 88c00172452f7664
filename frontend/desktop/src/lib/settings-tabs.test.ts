import { describe, expect, it } from "vitest";
import { resolveTab, visibleTabs } from "./settings-tabs";

describe("the settings window's tabs", () => {
  it("shows the after-sale and database tabs to account 1 only", () => {
    expect(visibleTabs(false).map((t) => t.name)).not.toContain("aftersale");
    expect(visibleTabs(true).map((t) => t.name)).toEqual(expect.arrayContaining(["aftersale", "db"]));
    expect(resolveTab("aftersale", false)).toBeNull();
    expect(resolveTab("aftersale", true)).toEqual({ tab: "aftersale" });
  });

  it("opens the tab that holds a section", () => {
    expect(resolveTab(" startup ", false)).toEqual({ tab: "prefs", section: "startup" });
    expect(resolveTab("wechat", false)).toEqual({ tab: "external", section: "wechat" });
    expect(resolveTab("store", false)).toEqual({ tab: "store" });
  });

  it("ignores names it does not know", () => {
    for (const raw of ["", "Store", "nope", 3, null, undefined]) expect(resolveTab(raw, true)).toBeNull();
  });
});
