/*
 * Writes the commission exports to a given path and answers with where each went. The response is
 * built only after the write succeeds; a failed write returns its error instead.
 */
#include "service/report/commission_exports.h"

#include "platform/fs/atomic_file.h"
#include "service/report/commission_workbook.h"

namespace tellam::service {

Result<CommissionEmployeeImageExportResponse> SaveCommissionImage(std::string_view picture,
                                                                  const std::string& path) {
    TL_CHECK(platform::fs::WriteFileAtomic(path, picture, platform::fs::FileMode::Shared));
    return CommissionEmployeeImageExportResponse{.Path = path, .Canceled = false};
}

Result<CommissionExcelExportResponse> SaveCommissionSummary(const CommissionStatsSummary& summary,
                                                            std::string_view storeName,
                                                            std::string_view exporter,
                                                            std::chrono::system_clock::time_point exportedAt,
                                                            const std::string& path) {
    TL_CHECK(WriteCommissionSummaryXLSX(summary, storeName, exporter, exportedAt, path));
    // Count is the number of rows in the summary, not of employees with trades: 3 with data and 2
    // listed without any give 5.
    return CommissionExcelExportResponse{
        .Path = path, .Canceled = false, .Count = static_cast<int64_t>(summary.Employees.size())};
}

}  // namespace tellam::service
