#pragma once

// The request and answer of the bound service "Store", declared once.

#include <chrono>
#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/store.h"

namespace tellam::controller {

namespace vd = infra::validator;

struct StoreUpdateRequest {
    std::string Name;
    std::string Address;
    std::string Phone;
    std::string Remark;

    static constexpr auto Schema() {
        using R = StoreUpdateRequest;
        return vd::Record<R>("StoreUpdateRequest",
                             vd::Field("Name", &R::Name, "name", "omitempty,max=100", "名称"),
                             vd::Field("Address", &R::Address, "address", "omitempty,max=255", "地址"),
                             vd::Field("Phone", &R::Phone, "phone", "omitempty,max=20", "联系电话"),
                             vd::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct StoreResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    std::string LogoURL;  // "/uploads/<file>", empty without a logo
    std::string Address;
    std::string Phone;
    std::string Remark;

    static StoreResponse From(const model::Store& s);

    static constexpr auto Schema() {
        using R = StoreResponse;
        return vd::Record<R>("StoreResponse", vd::Field("ID", &R::ID, "id"),
                             vd::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                             vd::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), vd::Field("Name", &R::Name, "name"),
                             vd::Field("LogoURL", &R::LogoURL, "logoUrl"),
                             vd::Field("Address", &R::Address, "address"), vd::Field("Phone", &R::Phone, "phone"),
                             vd::Field("Remark", &R::Remark, "remark"));
    }
};

}  // namespace tellam::controller
