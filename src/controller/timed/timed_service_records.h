#pragma once

// The request of the bound service "TimedService" that it decodes itself,
// declared once; its answers, the start form and the list filters are the
// service's (service/timed/timed_service_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::controller {

struct TimedServiceVoidRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimedServiceVoidRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceVoidRequest", v::Field("ID", &R::ID, "id", "required,min=1", "计时服务"),
                            v::Field("Remark", &R::Remark, "remark", "required,max=255", "作废原因"));
    }
};

}  // namespace tellam::controller
