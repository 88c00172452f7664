/*
 * Builds the consume item chain on demand, from repository to service to controller, and beside it
 * a picker controller that works from the guard, windows and validator without the service. Other
 * areas take Repository() or Service() from here, so they share these instances with the bound
 * services. TL_TRY passes the first failure up to whoever asked. BackfillPinyin() runs at start-up
 * and uses the same service.
 */
#include "app/wire_catalogue.h"

#include "app/pinyin_backfill_log.h"
#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_window.h"
#include "controller/catalogue/consume_item_controller.h"
#include "controller/catalogue/consume_item_picker_controller.h"
#include "repository/catalogue/consume_item_repository.h"
#include "service/catalogue/consume_item_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::ConsumeItemRepository>> CatalogueArea::Repository() {
    return repo_.Get(c_.TraceLog(), "ConsumeItemRepository",
                     [this]() -> Result<std::shared_ptr<repository::ConsumeItemRepository>> {
                         return repository::NewConsumeItemRepository(TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                     });
}

Result<std::shared_ptr<service::ConsumeItemService>> CatalogueArea::Service() {
    return service_.Get(c_.TraceLog(), "ConsumeItemService",
                        [this]() -> Result<std::shared_ptr<service::ConsumeItemService>> {
                            auto items = TL_TRY(Repository());
                            // The bill repository and not the bill service.
                            // BillsArea::BillService() needs Repository() of this area, so the two
                            // areas meet at repository level and neither service waits for the
                            // other.
                            auto bills = TL_TRY(c_.Area<MembersArea>().BillRepository());
                            return service::NewConsumeItemService(items, bills,
                                                                  TL_TRY(c_.Area<CoreArea>().Config()));
                        });
}

Result<std::shared_ptr<controller::ConsumeItemController>> CatalogueArea::Controller() {
    return controller_.Get(
        c_.TraceLog(), "ConsumeItem", [this]() -> Result<std::shared_ptr<controller::ConsumeItemController>> {
            auto items = TL_TRY(Service());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            // The braces fill the dependencies by position, so their order has to follow the order
            // of the fields. Events() is read once, when the controller is built.
            return controller::NewConsumeItemController({items, guard, validator, c_.Area<HostArea>().Events()});
        });
}

Result<std::shared_ptr<controller::ConsumeItemPickerController>> CatalogueArea::PickerController() {
    return picker_.Get(c_.TraceLog(), "ConsumeItemPicker",
                       [this]() -> Result<std::shared_ptr<controller::ConsumeItemPickerController>> {
                           // No item service among these lookups, so the picker can be built even
                           // when the catalogue's database cannot be reached by Service().
                           auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                           auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
                           auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                           return controller::NewConsumeItemPickerController(guard, windows, validator);
                       });
}

controller::ServiceProvider CatalogueArea::ConsumeItemProvider() {
    // The lambda captures this and calls Controller() when it is run, so the area must outlive the
    // provider.
    return controller::ProvideService<controller::ConsumeItemController>(
        "ConsumeItem", [this] { return Controller(); }, controller::BindConsumeItem);
}

controller::ServiceProvider CatalogueArea::ConsumeItemPickerProvider() {
    return controller::ProvideService<controller::ConsumeItemPickerController>(
        "ConsumeItemPicker", [this] { return PickerController(); }, controller::BindConsumeItemPicker);
}

Status CatalogueArea::BackfillPinyin() {
    auto items = TL_TRY(Service());
    // Fetched before the backfill runs, so a logger error ends the call with no item touched.
    auto log = TL_TRY(c_.Area<CoreArea>().Logger());
    // The outcome goes to the log, with one text for an unfinished and one for a finished
    // backfill, and Ok follows either way. An error returned from this method therefore means that
    // the service or the logger could not be built.
    LogPinyinBackfill(*log, items->BackfillPinyin(), "消费项目拼音列回填未完成", "消费项目拼音列回填完成");
    return Ok();
}

}  // namespace tellam::app
