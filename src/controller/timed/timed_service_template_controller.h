#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/timed/timed_tables_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/timed/timed_service_template_service.h"

namespace tellam::controller {

struct TimedServiceTemplateDeps {
    std::shared_ptr<service::TimedServiceTemplateService> templates;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<Events> events;
};

// The bound service "TimedServiceTemplate": the billing template screen.
// Every login reads the templates (the start window of a timed service
// fills its form from one); only a manager changes them, as only a manager
// reaches the template screen.
class TimedServiceTemplateController {
public:
    explicit TimedServiceTemplateController(TimedServiceTemplateDeps deps) : d_(std::move(deps)) {}

    [[nodiscard]] Result<service::TimedServiceTemplateListResponse> List(
        service::TimedServiceTemplateListRequest req) const;
    [[nodiscard]] Result<service::TimedServiceTemplateResponse> Get(uint64_t id) const;
    [[nodiscard]] Status Create(const service::TimedServiceTemplateSaveRequest& req) const;
    [[nodiscard]] Status Update(const service::TimedServiceTemplateUpdateRequest& req) const;
    [[nodiscard]] Status Reorder(const TimedServiceTemplateReorderRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;


private:
    void Changed() const;

    TimedServiceTemplateDeps d_;
};

std::shared_ptr<TimedServiceTemplateController> NewTimedServiceTemplate(TimedServiceTemplateDeps deps);

// The bound service "TimedServiceTemplate": every method above by its own name.
platform::shell::BoundService BindTimedServiceTemplate(std::shared_ptr<TimedServiceTemplateController> c);

}  // namespace tellam::controller
