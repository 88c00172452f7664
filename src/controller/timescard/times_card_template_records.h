#pragma once

// The requests of the bound service "TimesCardTemplate" that only it
// decodes; the saves, the list filter and the answers are the template
// service's own (service/timescard/times_card_template_records.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

struct TimesCardTemplateReorderRequest {
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = TimesCardTemplateReorderRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardTemplateReorderRequest",
                            v::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct TimesCardTemplateSetEnabledRequest {
    uint64_t ID = 0;
    bool Enabled = false;

    static constexpr auto Schema() {
        using R = TimesCardTemplateSetEnabledRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardTemplateSetEnabledRequest",
                            v::Field("ID", &R::ID, "id", "required", "计次卡卡种"),
                            v::Field("Enabled", &R::Enabled, "enabled", "", "是否启用"));
    }
};

}  // namespace tellam::controller
