#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/bill.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// Filters of the bill list; a zero value means no filter.
struct BillQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    uint64_t MemberID = 0;
    std::string Status;
    std::string PayChannel;
    std::string Keyword;
    std::string StartDate;  // "YYYY-MM-DD", the first day included
    std::string EndDate;    // "YYYY-MM-DD", the last day included
    uint64_t TimesCardID = 0;
    bool CardPaidOnly = false;  // only bills paid with a count card
};

struct BillPage {
    std::vector<model::Bill> Rows;
    int64_t Total = 0;
};

// The read side of `bills` and `bill_items`. Deleted bills are never seen.
// Every bill it returns carries its relations (member, operator, cancelling
// operator, lines), each loaded with one query for the whole set of bills,
// so a page costs the same number of statements whatever its size.
class BillRepository {
public:
    explicit BillRepository(std::shared_ptr<platform::sql::DB> db) : db_(std::move(db)) {}

    // The page under the filters, newest first, with the total count. The
    // keyword goes into its patterns as typed: % and _ in it are wildcards,
    // as in the other list filters. A date that does not parse fails before
    // anything is read.
    [[nodiscard]] Result<BillPage> List(const BillQuery& q) const;

    [[nodiscard]] Result<std::optional<model::Bill>> FindByID(uint64_t id) const;

    // The member's newest bills in status "normal" or "refund" with their
    // lines, at most `limit`: what the habit order learns from (a cancelled
    // bill is no habit; a refunded one was still chosen). Member id 0 or a
    // limit below 1 gives no bills without asking the database.
    [[nodiscard]] Result<std::vector<model::Bill>> ListRecentValidByMember(uint64_t memberID,
                                                                           int64_t limit) const;

    // The number of bills in status "normal" per member, in one grouped
    // query; members without any are absent.
    [[nodiscard]] Result<std::map<uint64_t, int64_t>> CountNormalByMemberIDs(
        const std::vector<uint64_t>& memberIDs) const;

private:
    [[nodiscard]] Status LoadRelations(std::vector<model::Bill>& bills) const;
    [[nodiscard]] Status LoadItems(std::vector<model::Bill>& bills) const;

    std::shared_ptr<platform::sql::DB> db_;
};

std::shared_ptr<BillRepository> NewBillRepository(std::shared_ptr<platform::sql::DB> db);

}  // namespace tellam::repository
