#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "controller/events.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/store/store_service.h"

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
};
void to_json(nlohmann::json& j, const StoreResponse& r);

struct StoreDeps {
    std::shared_ptr<service::StoreService> stores;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const vd::Validator> validator;
    std::shared_ptr<Events> events;
    std::shared_ptr<FileDialogs> dialogs;
};

// `Store`: the store tab of the settings screen.
class Store {
public:
    explicit Store(StoreDeps deps);

    [[nodiscard]] Result<StoreResponse> GetStore() const;
    [[nodiscard]] Result<StoreResponse> UpdateStore(const StoreUpdateRequest& req) const;
    // Nothing when the operator closes the dialog without a choice.
    [[nodiscard]] Result<std::optional<StoreResponse>> UploadLogo() const;

private:
    StoreDeps d_;
};

std::shared_ptr<Store> NewStore(StoreDeps deps);

// The bound service "Store".
platform::shell::BoundService BindStore(std::shared_ptr<Store> store);

}  // namespace tellam::controller
