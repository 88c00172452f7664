#include "repository/catalogue/consume_item_repository.h"

#include "model/record_store.h"

namespace tellam::repository {

using model::ConsumeItem;
using platform::sql::Args;

namespace {

constexpr std::string_view kCatalogueOrder = "ORDER BY `sort` ASC, `id` ASC";

std::optional<ConsumeItem> First(std::vector<ConsumeItem> rows) {
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

}  // namespace

ConsumeItemRepository::ConsumeItemRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
    : db_(std::move(db)), clock_(clock) {}

Result<ConsumeItemPage> ConsumeItemRepository::List(const ConsumeItemQuery& q) const {
    std::string cond;
    Args args;
    if (q.Enabled) {
        cond = "`enabled` = ?";
        args.emplace_back(*q.Enabled);
    }
    ConsumeItemPage page;
    page.Total = TL_TRY(model::Count<ConsumeItem>(*db_, cond, args));

    std::string tail(kCatalogueOrder);
    if (q.PageSize > 0) {
        const int64_t pageIndex = q.Page > 1 ? q.Page - 1 : 0;
        int64_t offset = 0;
        // A page so far out that its offset does not fit is past the end.
        if (__builtin_mul_overflow(pageIndex, q.PageSize, &offset)) return page;
        tail += " LIMIT ? OFFSET ?";
        args.emplace_back(q.PageSize);
        args.emplace_back(offset);
    }
    page.Rows = TL_TRY(model::Select<ConsumeItem>(*db_, cond, args, tail));
    return page;
}

Result<std::optional<ConsumeItem>> ConsumeItemRepository::FindByID(uint64_t id) const {
    return model::FindByID<ConsumeItem>(*db_, id);
}

Result<std::vector<ConsumeItem>> ConsumeItemRepository::FindByIDs(const std::vector<uint64_t>& ids) const {
    if (ids.empty()) return std::vector<ConsumeItem>();
    std::string marks;
    Args args;
    for (uint64_t id : ids) {
        marks += marks.empty() ? "?" : ", ?";
        args.emplace_back(id);
    }
    return model::Select<ConsumeItem>(*db_, "`id` IN (" + marks + ")", args);
}

Result<std::optional<ConsumeItem>> ConsumeItemRepository::FindByName(std::string_view name) const {
    return First(TL_TRY(model::Select<ConsumeItem>(*db_, "`name` = ?", {name}, "ORDER BY `id` LIMIT 1")));
}

Status ConsumeItemRepository::Create(ConsumeItem& item) const {
    item.Enabled = true;
    return model::Insert(*db_, item, clock_.Now());
}

Status ConsumeItemRepository::Update(uint64_t id, const ConsumeItemUpdate& u) const {
    TL_TRY(model::UpdateColumns<ConsumeItem>(*db_, id,
                                             {{"name", u.Name},
                                              {"name_pinyin", u.NamePinyin},
                                              {"name_initial", u.NameInitial},
                                              {"normal_price", u.NormalPrice},
                                              {"member_price", u.MemberPrice},
                                              {"sort", u.Sort},
                                              {"color_key", u.ColorKey},
                                              {"remark", u.Remark}},
                                             clock_.Now()));
    return Ok();
}

Status ConsumeItemRepository::SetEnabled(uint64_t id, bool enabled) const {
    TL_TRY(model::UpdateColumns<ConsumeItem>(*db_, id, {{"enabled", enabled}}, clock_.Now()));
    return Ok();
}

Status ConsumeItemRepository::Reorder(const std::vector<uint64_t>& ids) const {
    const auto now = clock_.Now();
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        for (size_t i = 0; i < ids.size(); ++i) {
            TL_TRY(model::UpdateColumns<ConsumeItem>(tx, ids[i], {{"sort", static_cast<int64_t>(i)}}, now));
        }
        return Ok();
    });
}

Result<int64_t> ConsumeItemRepository::Delete(uint64_t id) const {
    return model::SoftDeleteByID<ConsumeItem>(*db_, id, clock_.Now());
}

Result<std::vector<ConsumeItem>> ConsumeItemRepository::ListMissingPinyin() const {
    return model::Select<ConsumeItem>(*db_, "`name_pinyin` = '' AND `name` <> ''", {}, "ORDER BY `id` ASC");
}

Status ConsumeItemRepository::UpdatePinyin(uint64_t id, std::string_view full, std::string_view initials) const {
    TL_TRY(model::UpdateColumns<ConsumeItem>(*db_, id, {{"name_pinyin", full}, {"name_initial", initials}},
                                             clock_.Now()));
    return Ok();
}

std::shared_ptr<ConsumeItemRepository> NewConsumeItemRepository(std::shared_ptr<platform::sql::DB> db,
                                                                const base::Clock& clock) {
    return std::make_shared<ConsumeItemRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
