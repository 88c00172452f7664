import { describe, expect, it } from "vitest";
import type { TimedService } from "../api/timedService";
import { blankOpenDraft, durationText, fillFromTemplate, openRequest, shownSeconds } from "./timed-service";

describe("timed service texts", () => {
  it.each([
    [0, "0秒"],
    [59, "59秒"],
    [60, "1分00秒"],
    [3725, "1小时02分05秒"],
    [-5, "0秒"],
  ])("shows %i seconds as %s", (seconds, text) => {
    expect(durationText(seconds)).toBe(text);
  });

  it("ticks only a running service on between two answers", () => {
    const at = 1_000_000;
    const running = { status: "running", effectiveSeconds: 100 } as TimedService;
    expect(shownSeconds(running, at, at + 2500)).toBe(102);
    expect(shownSeconds(running, at, at - 5000)).toBe(100);
    expect(shownSeconds({ ...running, status: "paused" }, at, at + 60000)).toBe(100);
  });
});

describe("the start form", () => {
  const template = {
    id: 4,
    initialMinutes: 60,
    initialFee: 3000,
    unitMinutes: 30,
    overtimePrice: 2550,
    billingRule: "ceil",
    defaultTableId: 0,
  };

  it("takes a template's billing and keeps the typed name and the chosen table without a default", () => {
    const d = { ...blankOpenDraft(), serviceName: "自己起的名", tableId: 7 };
    const filled = fillFromTemplate(d, template);
    expect(filled).toMatchObject({ templateId: 4, initialFee: "30.00", overtimePrice: "25.50", billingRule: "ceil" });
    expect(filled.serviceName).toBe("自己起的名");
    expect(filled.tableId).toBe(7);
    expect(fillFromTemplate(d, { ...template, defaultTableId: 2 }).tableId).toBe(2);
  });

  it("sends money as whole fen and refuses what does not read", () => {
    const d = { ...blankOpenDraft(), initialFee: "30.5", overtimePrice: "25.50" };
    expect(openRequest(d, 9)).toEqual({
      request: expect.objectContaining({ memberId: 9, initialFee: 3050, overtimePrice: 2550 }),
    });
    expect(openRequest({ ...d, initialFee: "1.234" }, 0)).toEqual({
      errors: { memberId: "请先选择会员", initialFee: "请输入正确的金额（最多两位小数）" },
    });
  });
});
