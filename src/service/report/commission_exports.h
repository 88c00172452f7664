#pragma once

// The files the commission statistics export, once the operator has chosen
// where: the picture of one employee's detail and the summary workbook.

#include <chrono>
#include <string>
#include <string_view>

#include "base/error.h"
#include "service/report/commission_stats_records.h"

namespace tellam::service {

// Writes the picture the page drew to `path`, readable by all, whole or not
// at all: a failed write leaves any earlier file as it was.
[[nodiscard]] Result<CommissionEmployeeImageExportResponse> SaveCommissionImage(std::string_view picture,
                                                                                const std::string& path);

// Writes the summary workbook to `path` (see WriteCommissionSummaryXLSX).
[[nodiscard]] Result<CommissionExcelExportResponse> SaveCommissionSummary(
    const CommissionStatsSummary& summary, std::string_view storeName, std::string_view exporter,
    std::chrono::system_clock::time_point exportedAt, const std::string& path);

}  // namespace tellam::service
