#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class ConsumeItemController;
class ConsumeItemPickerController;
}
namespace tellam::repository {
class ConsumeItemRepository;
}
namespace tellam::service {
class ConsumeItemService;
}

namespace tellam::app {

// The consume item catalogue: its items, the member's habit order and the
// item picker window.
class CatalogueArea final : public AreaBase {
public:
    explicit CatalogueArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<repository::ConsumeItemRepository>> Repository();
    [[nodiscard]] Result<std::shared_ptr<service::ConsumeItemService>> Service();
    [[nodiscard]] Result<std::shared_ptr<controller::ConsumeItemController>> Controller();
    [[nodiscard]] Result<std::shared_ptr<controller::ConsumeItemPickerController>> PickerController();

    // Bound services "ConsumeItem" and "ConsumeItemPicker".
    controller::ServiceProvider ConsumeItemProvider();
    controller::ServiceProvider ConsumeItemPickerProvider();

    // Start-up call "ConsumeItemService.BackfillPinyin": a failure is logged
    // and does not stop the start (the keys only help the search).
    [[nodiscard]] Status BackfillPinyin();

private:
    Container& c_;
    Lazy<repository::ConsumeItemRepository> repo_;
    Lazy<service::ConsumeItemService> service_;
    Lazy<controller::ConsumeItemController> controller_;
    Lazy<controller::ConsumeItemPickerController> picker_;
};

}  // namespace tellam::app
