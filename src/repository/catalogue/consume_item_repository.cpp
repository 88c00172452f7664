/*
 * Reads and writes the rows of `consume_items`, stamping times from the injected clock rather than
 * the database's. Deletion is a stamp in `deleted_at`, and the row stays in the table. Reads leave
 * that condition to the record helpers, while the hand-written UPDATE statements must carry
 * `deleted_at` = 0 themselves, or they would change deleted rows. Reorder needs a transaction
 * because it sends one statement per id.
 */
#include "repository/catalogue/consume_item_repository.h"

#include "model/record_store.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::ConsumeItem;
using platform::sql::Args;

namespace {

// The id breaks ties between equal sorts. Without it their order could differ between two queries,
// and a row could repeat or go missing across pages.
constexpr std::string_view kCatalogueOrder = "ORDER BY `sort` ASC, `id` ASC";

// Takes the rows by value so that the front one can be moved out.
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
    // Tests whether a filter was given, not what it says: `false` is a filter too and asks for the
    // disabled items.
    if (q.Enabled) {
        cond = "`enabled` = ?";
        args.emplace_back(*q.Enabled);
    }
    ConsumeItemPage page;
    // Counted before the paging values join `args`, because the count has no placeholders for
    // them.
    page.Total = TL_TRY(model::Count<ConsumeItem>(*db_, cond, args));

    std::string tail(kCatalogueOrder);
    if (q.PageSize > 0) {
        tail += " LIMIT ? OFFSET ?";
        AppendPage(args, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<ConsumeItem>(*db_, cond, args, tail));
    return page;
}

Result<std::optional<ConsumeItem>> ConsumeItemRepository::FindByID(uint64_t id) const {
    return model::FindByID<ConsumeItem>(*db_, id);
}

Result<std::vector<ConsumeItem>> ConsumeItemRepository::FindByIDs(const std::vector<uint64_t>& ids) const {
    // MySQL rejects an empty `IN ()`, so no ids means no query.
    if (ids.empty()) return std::vector<ConsumeItem>();
    std::string marks;
    Args args;
    for (uint64_t id : ids) {
        marks += marks.empty() ? "?" : ", ?";
        args.emplace_back(id);
    }
    // There is no ORDER BY, so callers must not expect the order of `ids`; a repeated id still
    // yields one row.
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
    // Writes the whole struct: a field left at its default overwrites the stored value.
    TL_TRY(db_->Exec("UPDATE `consume_items` SET `name` = ?, `name_pinyin` = ?, `name_initial` = ?, "
                     "`normal_price` = ?, `member_price` = ?, `sort` = ?, `color_key` = ?, `remark` = ?, "
                     "`updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                     {u.Name, u.NamePinyin, u.NameInitial, u.NormalPrice, u.MemberPrice, u.Sort, u.ColorKey,
                      u.Remark, clock_.Now(), id}));
    return Ok();
}

Status ConsumeItemRepository::SetEnabled(uint64_t id, bool enabled) const {
    TL_TRY(db_->Exec("UPDATE `consume_items` SET `enabled` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                     {enabled, clock_.Now(), id}));
    return Ok();
}

Status ConsumeItemRepository::Reorder(const std::vector<uint64_t>& ids) const {
    // Read once, so that the rows of one reorder share the same update time.
    const auto now = clock_.Now();
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        for (size_t i = 0; i < ids.size(); ++i) {
            // For {7, 3}, item 7 gets sort 0 and item 3 gets 1. An id listed twice ends with its
            // last position.
            TL_TRY(tx.Exec("UPDATE `consume_items` SET `sort` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                           {static_cast<int64_t>(i), now, ids[i]}));
        }
        return Ok();
    });
}

Result<int64_t> ConsumeItemRepository::Delete(uint64_t id) const {
    const auto stamp = static_cast<uint64_t>(
        std::chrono::floor<std::chrono::seconds>(clock_.Now()).time_since_epoch().count());
    // A repeated delete matches no row, so the first stamp survives and the result is 0.
    auto res = TL_TRY(db_->Exec("UPDATE `consume_items` SET `deleted_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                                {stamp, id}));
    return res.changed;
}

Result<std::vector<ConsumeItem>> ConsumeItemRepository::ListMissingPinyin() const {
    return model::Select<ConsumeItem>(*db_, "`name_pinyin` = '' AND `name` <> ''", {}, "ORDER BY `id` ASC");
}

Status ConsumeItemRepository::UpdatePinyin(uint64_t id, std::string_view full, std::string_view initials) const {
    TL_TRY(db_->Exec("UPDATE `consume_items` SET `name_pinyin` = ?, `name_initial` = ?, `updated_at` = ? "
                     "WHERE `id` = ? AND `deleted_at` = 0",
                     {full, initials, clock_.Now(), id}));
    return Ok();
}

std::shared_ptr<ConsumeItemRepository> NewConsumeItemRepository(std::shared_ptr<platform::sql::DB> db,
                                                                const base::Clock& clock) {
    return std::make_shared<ConsumeItemRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
