#pragma once

// The request of the bound service "Bill" that only it decodes; the cart,
// the checkouts, the after-sale, the held order and the list filters are
// the service's own requests (service/bill/bill_records.h), as is every
// answer.

#include <cstdint>

#include "infra/validator/schema.h"
#include "service/bill/bill_records.h"

namespace tellam::controller {

struct PendingOrderCancelRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = PendingOrderCancelRequest;
        namespace v = infra::validator;
        return v::Record<R>("PendingOrderCancelRequest", v::Field("ID", &R::ID, "id", "required", "挂单"));
    }
};

}  // namespace tellam::controller
