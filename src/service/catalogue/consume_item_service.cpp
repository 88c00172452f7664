/*
 * Keeps the catalogue of items sold at the till and puts them in order for a given member. Reads
 * turn stored rows into answers; writes check names and ids first and then hand over to the item
 * repository. The search keys are derived from the name on each create and update, so they stay in
 * step with it. Bills and configuration serve only the ordering by habit. The service keeps no
 * changing state of its own, which is why its methods are const.
 */
#include "service/catalogue/consume_item_service.h"

#include <unordered_map>
#include <unordered_set>

#include "infra/config/keys.h"
#include "infra/searchkeys/pinyin.h"
#include "service/catalogue/habit_order.h"

namespace tellam::service {

using model::ConsumeItem;

ConsumeItemService::ConsumeItemService(std::shared_ptr<repository::ConsumeItemRepository> items,
                                       std::shared_ptr<repository::BillRepository> bills,
                                       std::shared_ptr<infra::config::Config> config)
    : items_(std::move(items)), bills_(std::move(bills)), config_(std::move(config)) {}

// Designated initialisers must follow the order in which the fields are declared, so a field moved
// in the struct has to move here as well.
ConsumeItemResponse ConsumeItemResponse::Of(const model::ConsumeItem& item) {
    return {.ID = item.ID,
            .CreatedAt = item.CreatedAt,
            .UpdatedAt = item.UpdatedAt,
            .Name = item.Name,
            .NormalPrice = item.NormalPrice,
            .MemberPrice = item.MemberPrice,
            .Sort = item.Sort,
            .Enabled = item.Enabled,
            .ColorKey = item.ColorKey,
            .Remark = item.Remark,
            .NamePinyin = item.NamePinyin,
            .NameInitial = item.NameInitial};
}

Result<ConsumeItemListResponse> ConsumeItemService::List(const ConsumeItemListQuery& q) const {
    auto page = TL_TRY(items_->List(q));
    // The total comes from the repository and not from the rows, because a page may hold fewer
    // items than match.
    ConsumeItemListResponse out{page.Total, {}};
    out.List.reserve(page.Rows.size());
    for (const auto& item : page.Rows) out.List.push_back(ConsumeItemResponse::Of(item));
    return out;
}

Result<ConsumeItemResponse> ConsumeItemService::GetByID(uint64_t id) const {
    auto found = TL_TRY(items_->FindByID(id));
    if (!found) return Fail(ErrConsumeItemNotFound);
    return ConsumeItemResponse::Of(*found);
}

Status ConsumeItemService::RequireFreeName(const std::string& name) const {
    // Disabled items hold their name too: switching one back on must not
    // produce two items of one name on the till.
    auto other = TL_TRY(items_->FindByName(name));
    if (other) return Fail(ErrConsumeItemNameTaken);
    return Ok();
}

Status ConsumeItemService::Create(const ConsumeItemCreateRequest& in) const {
    // The fallback price is stored as a number of its own: a normal price of 5000 with a member
    // price of 0 is saved as 5000 and 5000, and nothing marks the second as derived.
    const int64_t memberPrice = in.MemberPrice == 0 ? in.NormalPrice : in.MemberPrice;
    TL_CHECK(RequireFreeName(in.Name));
    const auto keys = infra::searchkeys::Index(in.Name);
    ConsumeItem item;
    item.Name = in.Name;
    item.NamePinyin = keys.full;
    item.NameInitial = keys.initials;
    item.NormalPrice = in.NormalPrice;
    item.MemberPrice = memberPrice;
    item.Sort = in.Sort;
    item.ColorKey = in.ColorKey;
    item.Remark = in.Remark;
    return items_->Create(item);
}

Status ConsumeItemService::Update(uint64_t id, const ConsumeItemCreateRequest& in) const {
    const auto stored = TL_TRY(GetByID(id));
    const int64_t memberPrice = in.MemberPrice == 0 ? in.NormalPrice : in.MemberPrice;
    // An unchanged name is not looked up, because the search would find this very item and refuse
    // the edit.
    if (in.Name != stored.Name) TL_CHECK(RequireFreeName(in.Name));
    const auto keys = infra::searchkeys::Index(in.Name);
    return items_->Update(id, {in.Name, keys.full, keys.initials, in.NormalPrice, memberPrice, in.Sort, in.ColorKey,
                               in.Remark});
}

Status ConsumeItemService::Reorder(const std::vector<uint64_t>& ids) const {
    // Repeats must be ruled out before the count below: the ids 3, 3 would match one item, and 1 <
    // 2 would be reported as a missing item instead of a repeated id.
    TL_CHECK(CheckReorderIDs(ids, {ErrConsumeItemIDRequired, ErrConsumeItemIDRepeated}));
    auto found = TL_TRY(items_->FindByIDs(ids));
    if (found.size() < ids.size()) return Fail(ErrConsumeItemNotFound);
    return items_->Reorder(ids);
}

Status ConsumeItemService::SetEnabled(uint64_t id, bool enabled) const {
    // The item is read just for its error, so an unknown id is answered as not found before
    // anything is written.
    TL_TRY(GetByID(id));
    return items_->SetEnabled(id, enabled);
}

Status ConsumeItemService::Delete(uint64_t id) const {
    TL_TRY(GetByID(id));
    TL_TRY(items_->Delete(id));
    return Ok();
}

PinyinBackfill ConsumeItemService::BackfillPinyin() const { return BackfillNamePinyin(*items_); }

// Starts from the enabled items in the repository's order and returns that order unchanged unless
// there is a member, a configuration and the habit setting turned on. The bills are read only
// after those checks, so a walk-in costs no bill query.
Result<std::vector<uint64_t>> ConsumeItemService::OrderForMember(uint64_t memberID) const {
    constexpr int64_t kHabitBills = 3;
    auto enabled = TL_TRY(items_->List({0, 0, true}));
    std::vector<uint64_t> ids;
    std::unordered_set<uint64_t> idSet;
    // A second way to reach an item, by name, for the ranking. If two rows shared a name, emplace
    // would keep the first.
    std::unordered_map<std::string, uint64_t> byName;
    ids.reserve(enabled.Rows.size());
    for (const auto& item : enabled.Rows) {
        ids.push_back(item.ID);
        idSet.insert(item.ID);
        byName.emplace(item.Name, item.ID);
    }
    // The setting is read at every call: the till follows a change at once.
    if (memberID == 0 || ids.empty() || !config_ || !config_->Get(infra::config::keys::PosItemOrderByHabit))
        return ids;
    // At most three recent valid bills are asked for, so older purchases do not affect the order.
    // A failed read fails the call and does not fall back to the plain order.
    auto bills = TL_TRY(bills_->ListRecentValidByMember(memberID, kHabitBills));
    return rankConsumeItemsByHabit(ids, idSet, byName, bills);
}

std::shared_ptr<ConsumeItemService> NewConsumeItemService(std::shared_ptr<repository::ConsumeItemRepository> items,
                                                          std::shared_ptr<repository::BillRepository> bills,
                                                          std::shared_ptr<infra::config::Config> config) {
    return std::make_shared<ConsumeItemService>(std::move(items), std::move(bills), std::move(config));
}

}  // namespace tellam::service
