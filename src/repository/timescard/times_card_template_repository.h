#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/enums.h"
#include "model/times_card_template.h"
#include "model/times_card_template_item.h"
#include "platform/sql/db.h"

namespace tellam::repository {

struct TimesCardTemplateQuery {
    int64_t Page = 0;      // from 1
    int64_t PageSize = 0;  // 0 or less: every matching row
    bool EnabledOnly = false;  // false: both states
};

struct TimesCardTemplatePage {
    std::vector<model::TimesCardTemplate> Rows;  // with their items
    int64_t Total = 0;  // every row that passes the filter, whatever the page
};

// The columns an edit of a template writes; `enabled` and `sort` have their
// own calls.
struct TimesCardTemplateUpdate {
    std::string Name;
    model::TimesCardDuration Duration;
    int64_t CustomDays = 0;
    int64_t TotalTimes = 0;
    int64_t DailyLimit = 0;
    int64_t OpenAmount = 0;
    std::string DefaultRemark;
    bool AllItems = false;
};

// The queries over `times_card_templates` and their item rows. Deleted
// templates are invisible to every read. Item rows have no deletion mark:
// they are replaced whole on an edit and removed with their template. Cards
// opened from a template keep copies of its values, so nothing here looks
// at them.
class TimesCardTemplateRepository {
public:
    // `clock` stamps writes and deletions and must outlive the repository.
    TimesCardTemplateRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // In display order (sort, then id), the page asked for, each template
    // with its items; their items are read in one query for the whole page.
    [[nodiscard]] Result<TimesCardTemplatePage> List(const TimesCardTemplateQuery& q) const;
    // The live template with its items.
    [[nodiscard]] Result<std::optional<model::TimesCardTemplate>> FindByID(uint64_t id) const;
    // Every live template among `ids`, without items; unknown ids are
    // absent. No ids: none, without asking the database.
    [[nodiscard]] Result<std::vector<model::TimesCardTemplate>> FindByIDs(const std::vector<uint64_t>& ids) const;
    // The live template of exactly this name, without items.
    [[nodiscard]] Result<std::optional<model::TimesCardTemplate>> FindByName(std::string_view name) const;
    // Inserts `tpl` and then its `Items` in list order, in one transaction,
    // all with one creation time; sets the new ids and each item's template id.
    [[nodiscard]] Status CreateWithItems(model::TimesCardTemplate& tpl) const;
    // Writes the edited columns and replaces the item rows with `items` (in
    // that order), in one transaction. ErrRecordNotFound, with nothing
    // written, when the template is no longer live.
    [[nodiscard]] Status UpdateWithItems(uint64_t id, const TimesCardTemplateUpdate& u,
                                         const std::vector<model::TimesCardTemplateItem>& items) const;
    // Gives each id in turn the sort 0, 1, 2 … in one transaction; templates
    // not named keep theirs. The first failure leaves every sort as it was.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status SetEnabled(uint64_t id, bool enabled) const;
    // Removes the item rows for good and stamps the template deleted, in one
    // transaction. Template rows deleted: 0 when it was already gone.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<TimesCardTemplateRepository> NewTimesCardTemplateRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

}  // namespace tellam::repository
