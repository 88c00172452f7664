#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "controller/catalogue/consume_item_records.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/request_errors.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/catalogue/consume_item_service.h"

namespace tellam::controller {

// Deleting keeps its own spelling, with blanks around "ID".
inline const Error ErrConsumeItemDeleteIDRequired = Error::New("消费项目 ID 不能为空");

struct ConsumeItemDeps {
    std::shared_ptr<service::ConsumeItemService> items;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<Events> events;
};

// The bound service "ConsumeItem": the catalogue screen and the till's item
// grid. Any logged-in account reads the catalogue (the till needs it); only
// a manager changes it, as only a manager reaches the catalogue screen.
class ConsumeItemController {
public:
    explicit ConsumeItemController(ConsumeItemDeps deps);

    [[nodiscard]] Result<ConsumeItemListResponse> List(ConsumeItemListRequest req) const;
    [[nodiscard]] Result<ConsumeItemResponse> Get(uint64_t id) const;
    // Every enabled item id, in the member's habit order when the shop
    // wants it.
    [[nodiscard]] Result<std::vector<uint64_t>> OrderForMember(uint64_t memberID) const;
    [[nodiscard]] Status Create(ConsumeItemCreateRequest req) const;
    [[nodiscard]] Status Update(ConsumeItemUpdateRequest req) const;
    [[nodiscard]] Status Reorder(const ConsumeItemReorderRequest& req) const;
    [[nodiscard]] Status SetEnabled(const ConsumeItemSetEnabledRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    void Changed() const;

    ConsumeItemDeps d_;
};

std::shared_ptr<ConsumeItemController> NewConsumeItemController(ConsumeItemDeps deps);

// The bound service "ConsumeItem": every method above by its own name.
platform::shell::BoundService BindConsumeItem(std::shared_ptr<ConsumeItemController> c);

}  // namespace tellam::controller
