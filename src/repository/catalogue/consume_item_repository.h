#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/consume_item.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// Filters of a catalogue read.
struct ConsumeItemQuery {
    int64_t Page = 0;      // from 1
    int64_t PageSize = 0;  // 0 or less: every matching row
    std::optional<bool> Enabled;  // absent: both states
};

struct ConsumeItemPage {
    std::vector<model::ConsumeItem> Rows;
    int64_t Total = 0;  // every row that passes the filter, whatever the page
};

// The columns an edit of an item writes; `enabled` has its own switch.
struct ConsumeItemUpdate {
    std::string Name;
    std::string NamePinyin;
    std::string NameInitial;
    int64_t NormalPrice = 0;
    int64_t MemberPrice = 0;
    int64_t Sort = 0;
    std::string ColorKey;
    std::string Remark;
};

// The queries of the consume item catalogue. Deleted items are invisible to
// every operation. The writes by id do not look the row up first: a missing
// id changes nothing and is no error (the service checks before).
class ConsumeItemRepository {
public:
    // `clock` stamps writes and deletions and must outlive the repository.
    ConsumeItemRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

    // In catalogue order (sort, then id), the page asked for, with the total.
    [[nodiscard]] Result<ConsumeItemPage> List(const ConsumeItemQuery& q) const;
    [[nodiscard]] Result<std::optional<model::ConsumeItem>> FindByID(uint64_t id) const;
    // Every live item among `ids`, enabled or not; unknown ids are absent.
    [[nodiscard]] Result<std::vector<model::ConsumeItem>> FindByIDs(const std::vector<uint64_t>& ids) const;
    // The live item of that exact name, enabled or not.
    [[nodiscard]] Result<std::optional<model::ConsumeItem>> FindByName(std::string_view name) const;
    // Inserts `item` (setting its id and times); new items start enabled.
    [[nodiscard]] Status Create(model::ConsumeItem& item) const;
    [[nodiscard]] Status Update(uint64_t id, const ConsumeItemUpdate& u) const;
    [[nodiscard]] Status SetEnabled(uint64_t id, bool enabled) const;
    // Gives each id in turn the sort 0, 1, 2 … in one transaction; items not
    // named keep theirs. The first failure leaves every sort as it was.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    // Rows changed: 0 when the item was already gone.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;
    // Live items with a name but no full pinyin, by id.
    [[nodiscard]] Result<std::vector<model::ConsumeItem>> ListMissingPinyin() const;
    [[nodiscard]] Status UpdatePinyin(uint64_t id, std::string_view full, std::string_view initials) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<ConsumeItemRepository> NewConsumeItemRepository(std::shared_ptr<platform::sql::DB> db,
                                                                const base::Clock& clock);

}  // namespace tellam::repository
