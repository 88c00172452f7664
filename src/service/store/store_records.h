#pragma once

// The shop's profile as the pages read it, declared once.

#include <chrono>
#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/store.h"

namespace tellam::service {

struct StoreResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    std::string LogoURL;  // "/uploads/<file>", empty without a logo
    std::string Address;
    std::string Phone;
    std::string Remark;

    static constexpr auto Schema() {
        using R = StoreResponse;
        namespace v = infra::validator;
        return v::Record<R>("StoreResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
                            v::Field("LogoURL", &R::LogoURL, "logoUrl"),
                            v::Field("Address", &R::Address, "address"), v::Field("Phone", &R::Phone, "phone"),
                            v::Field("Remark", &R::Remark, "remark"));
    }
};

// The profile of the stored row.
StoreResponse StoreProfile(const model::Store& s);

}  // namespace tellam::service
