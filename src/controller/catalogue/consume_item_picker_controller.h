#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "controller/catalogue/consume_item_records.h"
#include "controller/guard.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

// The picker window's route: "/consume-item-picker?" and the query of
// `requestId` and `opener`, `memberId` when not 0 and `selected` when any
// item is given.
std::string consumeItemPickerRoute(const std::string& requestID, const std::string& opener, uint64_t memberID,
                                   const std::vector<uint64_t>& itemIDs);

// The window request that opens (or recalls) the one picker window.
WindowRequest ConsumeItemPickerWindow(const ConsumeItemPickerOpenRequest& req);

// The bound service "ConsumeItemPicker": any logged-in account opens the
// item picker for its own window. The choice travels between the windows
// through the picker events, which only the pages emit and hear.
class ConsumeItemPickerController {
public:
    ConsumeItemPickerController(std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
                                std::shared_ptr<const infra::validator::Validator> validator);

    // Succeeds once the request went to the window pool, whatever the pool
    // made of it.
    [[nodiscard]] Status OpenPicker(ConsumeItemPickerOpenRequest req) const;

private:
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<ConsumeItemPickerController> NewConsumeItemPickerController(
    std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
    std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindConsumeItemPicker(std::shared_ptr<ConsumeItemPickerController> c);

}  // namespace tellam::controller
