#include <fmt/format.h>

#include "model/record_store.h"
#include "repository/list_query.h"
#include "repository/recharge/recharge_repository.h"

namespace tellam::repository {

using model::Recharge;

Result<RechargePage> RechargeRepository::List(const RechargeQuery& q) const {
    Conditions c;
    if (q.MemberID != 0) c.Add("`member_id` = ?", {q.MemberID});
    if (!q.Status.empty()) c.Add("`status` = ?", {q.Status.str()});
    TL_CHECK(AddDayRange(c, "created_at", q.StartDate, q.EndDate));
    if (!q.Keyword.empty()) {
        // The keyword is a pattern on purpose: "%" and "_" typed by the
        // operator act as wildcards. It is still bound, never spliced.
        std::string p = "%" + q.Keyword + "%";
        c.Add("`member_id` IN (SELECT `id` FROM `members` WHERE `deleted_at` = 0 AND (`nickname` LIKE ? OR "
              "`phone` LIKE ?))",
              {p, p});
    }

    RechargePage page;
    page.Total = TL_TRY(model::Count<Recharge>(*db_, c.Text(), c.args));
    page.Rows = TL_TRY(model::Select<Recharge>(*db_, c.Text(), PageArgs(c, q.Page, q.PageSize),
                                               fmt::format("{} LIMIT ? OFFSET ?", kNewestFirst)));
    TL_CHECK(LoadRelations(page.Rows));
    return page;
}

}  // namespace tellam::repository
