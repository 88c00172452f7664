/*
 * Declares the controller of the store settings, the collaborators it is built from and its
 * binding for the pages. NewStore takes the collaborators in one struct, and BindStore then
 * publishes the shared controller's three methods by name. The controller keeps no state of its
 * own between calls, which is why its methods can be const.
 */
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
#include "controller/store/store_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/store/store_service.h"

namespace tellam::controller {

namespace vd = infra::validator;

struct StoreDeps {
    std::shared_ptr<service::StoreService> stores;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const vd::Validator> validator;
    // May be null, in which case the constructor makes a new one; the other members must be set.
    std::shared_ptr<Events> events;
    std::shared_ptr<FileDialogs> dialogs;
};

// `Store`: the store tab of the settings screen.
class StoreController {
public:
    explicit StoreController(StoreDeps deps);

    [[nodiscard]] Result<StoreResponse> GetStore() const;
    [[nodiscard]] Result<StoreResponse> UpdateStore(StoreUpdateRequest req) const;
    // Nothing when the operator closes the dialog without a choice.
    [[nodiscard]] Result<std::optional<StoreResponse>> UploadLogo() const;

private:
    StoreDeps d_;
};

std::shared_ptr<StoreController> NewStore(StoreDeps deps);

// The bound service "Store".
platform::shell::BoundService BindStore(std::shared_ptr<StoreController> store);

}  // namespace tellam::controller
