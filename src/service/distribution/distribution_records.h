#pragma once

// The answer the About page reads of the reseller identity, declared once.

#include <string>

#include "infra/validator/schema.h"

namespace tellam::service {

// What the About page learns of the reseller identity: never the code, the
// attributes or the binding time.
struct DistributionInfoResponse {
    bool Bound = false;
    bool HideAboutContact = false;
    std::string Name;

    bool operator==(const DistributionInfoResponse&) const = default;

    static constexpr auto Schema() {
        using R = DistributionInfoResponse;
        namespace v = infra::validator;
        return v::Record<R>("DistributionInfoResponse", v::Field("Bound", &R::Bound, "bound"),
                            v::Field("HideAboutContact", &R::HideAboutContact, "hideAboutContact"),
                            v::Field("Name", &R::Name, "name"));
    }
};

}  // namespace tellam::service
