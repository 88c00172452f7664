#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/config/config.h"
#include "model/consume_item.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "service/catalogue/consume_item_records.h"
#include "service/pinyin_backfill.h"
#include "service/timed/reorder_check.h"

namespace tellam::service {

inline const Error ErrConsumeItemNotFound = Error::New("消费项目不存在");
// A till or a card chose an item that is switched off.
inline const Error ErrConsumeItemDisabled = Error::New("所选消费项目已停用，不可用于结账");
inline const Error ErrConsumeItemNameTaken = Error::New("已存在同名消费项目");
inline const Error ErrConsumeItemIDRequired = Error::New("消费项目ID不能为空");
inline const Error ErrConsumeItemIDRepeated = Error::New("消费项目ID重复");

// Every filter of a catalogue read; the page's are a ConsumeItemListRequest.
using ConsumeItemListQuery = repository::ConsumeItemQuery;

// The rules of the consume item catalogue: names unique among live items,
// a member price that is never 0, pinyin keys kept with every name, and
// reorders that are checked before anything is written.
class ConsumeItemService {
public:
    ConsumeItemService(std::shared_ptr<repository::ConsumeItemRepository> items,
                       std::shared_ptr<repository::BillRepository> bills,
                       std::shared_ptr<infra::config::Config> config);

    [[nodiscard]] Result<ConsumeItemListResponse> List(const ConsumeItemListQuery& q) const;
    [[nodiscard]] Result<ConsumeItemResponse> GetByID(uint64_t id) const;
    [[nodiscard]] Status Create(const ConsumeItemCreateRequest& in) const;
    [[nodiscard]] Status Update(uint64_t id, const ConsumeItemCreateRequest& in) const;
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status SetEnabled(uint64_t id, bool enabled) const;
    [[nodiscard]] Status Delete(uint64_t id) const;
    // Fills the pinyin keys of items stored without them, by id. A failed
    // write stops the run; the count says how many were written before it.
    [[nodiscard]] PinyinBackfill BackfillPinyin() const;
    // Every enabled item id once: the member's habit order when the shop
    // turned it on (read at every call), else catalogue order.
    [[nodiscard]] Result<std::vector<uint64_t>> OrderForMember(uint64_t memberID) const;

private:
    [[nodiscard]] Status RequireFreeName(const std::string& name) const;

    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<infra::config::Config> config_;
};

std::shared_ptr<ConsumeItemService> NewConsumeItemService(std::shared_ptr<repository::ConsumeItemRepository> items,
                                                          std::shared_ptr<repository::BillRepository> bills,
                                                          std::shared_ptr<infra::config::Config> config);

}  // namespace tellam::service
