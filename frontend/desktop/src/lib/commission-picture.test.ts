import { describe, expect, it } from "vitest";
import type { CommissionEmployeeDetailResponse } from "../api/commissionStats";
import { pictureTable } from "./commission-picture";

type Detail = CommissionEmployeeDetailResponse;

const employee: Detail["employee"] = {
  employeeId: 7,
  employeeName: "张三",
  levelName: "",
  status: "inactive",
  deleted: false,
  hasData: true,
  netCommission: 1050,
  positiveCommission: 1100,
  reversalCommission: 50,
  allocatedPerformance: -332,
  tradeCount: 2,
  setTradeCount: 1,
  reversalCount: 1,
  lastTradeAt: new Date(2026, 0, 2, 10, 0, 0).toISOString(),
};
const trade: Detail["list"][number] = {
  tradeId: 11,
  createdAt: new Date(2026, 0, 2, 10, 0, 5).toISOString(),
  type: "refund",
  memberId: 3,
  memberName: "李四",
  memberDeleted: true,
  performanceAmount: -999,
  performanceMode: "actual",
  commissionMode: "ratio",
  shareBp: 3333,
  allocatedPerformance: -332,
  commissionAmount: -50,
};

describe("pictureTable", () => {
  it("shows the figures and each trade in yuan and percent, with the employee's and member's state", () => {
    const t = pictureTable({ startDate: "2026-01-01", endDate: "2026-01-31", employee, total: 1, list: [trade] });
    expect(t.title).toBe("员工提成明细 · #7 张三（离职）");
    expect(t.period).toBe("统计区间：2026-01-01 至 2026-01-31");
    expect(t.figures[0]).toEqual(["净提成", "¥10.50"]);
    expect(t.rows).toEqual([["2026-01-02 10:00:05", "退款", "李四（已删除）", "实收金额", "按比例", "33.33%", "-3.32", "-0.50"]]);
    expect(t.note).toBe("共 1 笔");
  });

  it("says when the picture holds only the newest trades of the range", () => {
    const t = pictureTable({
      startDate: "2026-01-01",
      endDate: "2026-01-31",
      employee: { ...employee, deleted: true, levelName: "高级" },
      total: 501,
      list: [trade],
    });
    expect(t.title).toBe("员工提成明细 · #7 张三（已删除）");
    expect(t.period).toContain("职级：高级");
    expect(t.note).toBe("仅含最新 1 笔，区间内共 501 笔");
  });
});
