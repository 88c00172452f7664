#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/timed/timed_tables_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/timed/timed_service_table_service.h"

namespace tellam::controller {

struct TimedServiceTableDeps {
    std::shared_ptr<service::TimedServiceTableService> tables;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<Events> events;
};

// The bound service "TimedServiceTable": the table screen. Every login
// reads the tables (the start window of a timed service offers them with
// their in-use state); only a manager changes them, as only a manager
// reaches the table screen.
class TimedServiceTableController {
public:
    explicit TimedServiceTableController(TimedServiceTableDeps deps) : d_(std::move(deps)) {}

    [[nodiscard]] Result<service::TimedServiceTableListResponse> List(service::TimedServiceTableListRequest req) const;
    [[nodiscard]] Result<service::TimedServiceTableResponse> Get(uint64_t id) const;
    [[nodiscard]] Status Create(const TimedServiceTableSaveRequest& req) const;
    [[nodiscard]] Status Update(const TimedServiceTableUpdateRequest& req) const;
    [[nodiscard]] Status Reorder(const TimedServiceTableReorderRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    void Changed() const;

    TimedServiceTableDeps d_;
};

std::shared_ptr<TimedServiceTableController> NewTimedServiceTable(TimedServiceTableDeps deps);

// The bound service "TimedServiceTable": every method above by its own name.
platform::shell::BoundService BindTimedServiceTable(std::shared_ptr<TimedServiceTableController> c);

}  // namespace tellam::controller
