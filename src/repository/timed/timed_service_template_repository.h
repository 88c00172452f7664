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
#include "model/timed_service_template.h"
#include "platform/sql/db.h"
#include "repository/timed/timed_named_query.h"

namespace tellam::repository {

struct TimedServiceTemplatePage {
    std::vector<model::TimedServiceTemplate> Rows;
    int64_t Total = 0;  // every row that passes the filter, whatever the page
};

// The columns an edit of a template writes.
struct TimedServiceTemplateUpdate {
    std::string Name;
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;
    uint64_t DefaultTableID = 0;
    std::string Remark;
};

// The queries over `timed_service_templates`. Deleted templates are
// invisible to every operation; a delete only stamps the row. Services
// opened from a template keep their own parameters, so neither an edit nor
// a delete looks at them.
class TimedServiceTemplateRepository {
public:
    // `clock` stamps writes and deletions and must outlive the repository.
    TimedServiceTemplateRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // In display order (sort, then id), the page asked for, with the total.
    [[nodiscard]] Result<TimedServiceTemplatePage> List(const TimedNamedQuery& q) const;
    [[nodiscard]] Result<std::optional<model::TimedServiceTemplate>> FindByID(uint64_t id) const;
    // The live template of exactly this name.
    [[nodiscard]] Result<std::optional<model::TimedServiceTemplate>> FindByName(std::string_view name) const;
    // Every live template among `ids`; unknown ids are absent. No ids: none,
    // without asking the database.
    [[nodiscard]] Result<std::vector<model::TimedServiceTemplate>> FindByIDs(
        const std::vector<uint64_t>& ids) const;
    // The highest live sort + 1, 0 when there is no live template.
    [[nodiscard]] Result<int64_t> NextSort() const;
    // Inserts `tpl`, setting its id and times.
    [[nodiscard]] Status Create(model::TimedServiceTemplate& tpl) const;
    // Rows changed: 0 when the template is gone.
    [[nodiscard]] Result<int64_t> Update(uint64_t id, const TimedServiceTemplateUpdate& u) const;
    // Gives each id in turn the sort 0, 1, 2 … in one transaction; templates
    // not named keep theirs. The first failure leaves every sort as it was.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    // Rows changed: 0 when the template was already gone.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<TimedServiceTemplateRepository> NewTimedServiceTemplateRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

}  // namespace tellam::repository
