#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/timescard/times_card_template_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/timescard/times_card_template_service.h"

namespace tellam::controller {

struct TimesCardTemplateDeps {
    std::shared_ptr<service::TimesCardTemplateService> templates;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<Events> events;
};

// The bound service "TimesCardTemplate": the card type screen. Every login
// reads the templates (a cashier's card-opening window lists them); only a
// manager changes them, as only a manager reaches the screen.
class TimesCardTemplateController {
public:
    explicit TimesCardTemplateController(TimesCardTemplateDeps deps) : d_(std::move(deps)) {}

    [[nodiscard]] Result<service::TimesCardTemplateListResponse> List(service::TimesCardTemplateListRequest req) const;
    [[nodiscard]] Result<service::TimesCardTemplateResponse> Get(uint64_t id) const;
    // The new template as it reads back. Should that read fail, the template
    // stays created and the change has been announced.
    [[nodiscard]] Result<service::TimesCardTemplateResponse> Create(const service::TimesCardTemplateSaveRequest& req) const;
    [[nodiscard]] Status Update(const service::TimesCardTemplateUpdateRequest& req) const;
    [[nodiscard]] Status Reorder(const TimesCardTemplateReorderRequest& req) const;
    [[nodiscard]] Status SetEnabled(const TimesCardTemplateSetEnabledRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    void Changed() const;

    TimesCardTemplateDeps d_;
};

std::shared_ptr<TimesCardTemplateController> NewTimesCardTemplate(TimesCardTemplateDeps deps);

// The bound service "TimesCardTemplate": every method above by its own name.
platform::shell::BoundService BindTimesCardTemplate(std::shared_ptr<TimesCardTemplateController> c);

}  // namespace tellam::controller
