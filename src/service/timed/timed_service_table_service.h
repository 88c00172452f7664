#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/timed_service.h"
#include "model/timed_service_table.h"
#include "repository/timed/timed_service_table_repository.h"
#include "service/timed/reorder_check.h"
#include "service/timed/timed_tables_records.h"

namespace tellam::service {

using repository::ErrTimedServiceTableNotFound;
inline const Error ErrTimedServiceTableNameRequired = Error::New("桌台名称不能为空");
inline const Error ErrTimedServiceTableNameTaken = Error::New("已存在同名桌台");
using repository::ErrTimedServiceTableBusy;
inline const Error ErrTimedServiceTableIDRequired = Error::New("桌台ID不能为空");
inline const Error ErrTimedServiceTableIDRepeated = Error::New("桌台ID重复");

// The live services that are running or paused on any of the tables, as the
// timed-service store finds them. Never called with no ids.
using ActiveServicesOnTables =
    std::function<Result<std::vector<model::TimedService>>(const std::vector<uint64_t>& tableIDs)>;

// The tables of the timed services: names unique among live tables and
// stored trimmed, new tables last, reorders checked before anything is
// written, and no delete while a service runs on the table.
class TimedServiceTableService {
public:
    TimedServiceTableService(std::shared_ptr<repository::TimedServiceTableRepository> tables,
                             ActiveServicesOnTables active)
        : tables_(std::move(tables)), active_(std::move(active)) {}

    // The page in display order; the in-use state costs one more query per
    // page, none for an empty page.
    [[nodiscard]] Result<TimedServiceTableListResponse> List(const TimedNamedListRequest& q) const;
    [[nodiscard]] Result<TimedServiceTableResponse> GetByID(uint64_t id) const;
    [[nodiscard]] Result<model::TimedServiceTable> Create(const std::string& name,
                                                          const std::string& remark) const;
    [[nodiscard]] Status Update(uint64_t id, const std::string& name, const std::string& remark) const;
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    [[nodiscard]] Status EnsureNameFree(const std::string& name) const;

    std::shared_ptr<repository::TimedServiceTableRepository> tables_;
    ActiveServicesOnTables active_;
};

std::shared_ptr<TimedServiceTableService> NewTimedServiceTableService(
    std::shared_ptr<repository::TimedServiceTableRepository> tables, ActiveServicesOnTables active);

}  // namespace tellam::service
