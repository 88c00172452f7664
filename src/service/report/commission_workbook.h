#pragma once

// The commission summary workbook: one sheet "提成汇总" of the employees'
// net commission, allocated performance and trade counts over a range, laid
// out for printing on A4.

#include <chrono>
#include <string>
#include <string_view>

#include "base/error.h"
#include "service/report/commission_stats_records.h"

namespace tellam::service {

// "提成汇总_<start>-<end>.xlsx" with the dates' dashes removed.
std::string CommissionExcelFilename(std::string_view startDate, std::string_view endDate);

// Column C of an employee row: the name ("未知员工" when blank) with the tags
// 已删除 or 离职, and 本期无记录, in full-width parentheses.
std::string CommissionEmployeeDisplayName(const CommissionEmployeeStat& row);

// Writes the workbook to `path`, replacing a file there only once the whole
// workbook is written. A failed save is "保存提成汇总表失败: %w".
[[nodiscard]] Status WriteCommissionSummaryXLSX(const CommissionStatsSummary& summary, std::string_view storeName,
                                                std::string_view exporter,
                                                std::chrono::system_clock::time_point exportedAt,
                                                const std::string& path);

}  // namespace tellam::service
