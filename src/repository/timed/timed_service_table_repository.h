#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/timed_service_table.h"
#include "platform/sql/db.h"
#include "repository/timed/timed_named_query.h"

namespace tellam::repository {

// No live table of that id: never made, or deleted since a page read it.
inline const Error ErrTimedServiceTableNotFound = Error::New("桌台不存在或已删除");
// A delete found running or paused services on the table.
inline const Error ErrTimedServiceTableBusy = Error::New("桌台仍有进行中的计时服务，不能删除");

struct TimedServiceTablePage {
    std::vector<model::TimedServiceTable> Rows;
    int64_t Total = 0;  // every row that passes the filter, whatever the page
};

// The queries over `timed_service_tables`. Deleted tables are invisible to
// every operation; a delete only stamps the row, so its name is free again
// and the services that ran on it keep their copy of the name.
class TimedServiceTableRepository {
public:
    // `clock` stamps writes and deletions and must outlive the repository.
    TimedServiceTableRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // In display order (sort, then id), the page asked for, with the total.
    [[nodiscard]] Result<TimedServiceTablePage> List(const TimedNamedQuery& q) const;
    [[nodiscard]] Result<std::optional<model::TimedServiceTable>> FindByID(uint64_t id) const;
    // The live table of exactly this name.
    [[nodiscard]] Result<std::optional<model::TimedServiceTable>> FindByName(std::string_view name) const;
    // Every live table among `ids`; unknown ids are absent. No ids: none,
    // without asking the database.
    [[nodiscard]] Result<std::vector<model::TimedServiceTable>> FindByIDs(
        const std::vector<uint64_t>& ids) const;
    // The sort that puts a new table last: the highest live sort + 1, 0 when
    // there is no live table.
    [[nodiscard]] Result<int64_t> NextSort() const;
    // Inserts `table`, setting its id and times.
    [[nodiscard]] Status Create(model::TimedServiceTable& table) const;
    // Rows changed: 0 when the table is gone.
    [[nodiscard]] Result<int64_t> Update(uint64_t id, std::string_view name, std::string_view remark) const;
    // Gives each id in turn the sort 0, 1, 2 … in one transaction; tables not
    // named keep theirs. The first failure leaves every sort as it was.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    // Soft-deletes the table unless a running or paused service is on it
    // (ErrTimedServiceTableBusy). The check and the delete share one
    // transaction under TimedSettleMu, so no service can start on the table
    // in between. Rows changed: 0 when the table was already gone.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<TimedServiceTableRepository> NewTimedServiceTableRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

}  // namespace tellam::repository
