/*
 * Level rows are read, counted and rewritten here through the shared database handle. Reads go
 * straight to the handle, while a save runs inside one transaction as deletes, placeholder names,
 * inserts and final values, in that order. An error in any step ends the save early and leaves the
 * stored list unchanged. Counting looks at `members` rather than at the levels, so it says nothing
 * about whether a given id exists.
 */
#include "repository/member/member_level_repository.h"

#include <string>

#include "model/member.h"
#include "model/record_store.h"
#include "repository/alias_rows.h"
#include "repository/in_list.h"

namespace tellam::repository {

using model::MemberLevel;
using platform::sql::Args;

Result<std::vector<MemberLevel>> MemberLevelRepository::List() const {
    return model::Select<MemberLevel>(*db_, {}, {}, "ORDER BY `sort` ASC, `id` ASC");
}

Result<std::optional<MemberLevel>> MemberLevelRepository::FindByID(uint64_t id) const {
    return model::FindByID<MemberLevel>(*db_, id);
}

Result<std::map<uint64_t, int64_t>> MemberLevelRepository::CountMembersByLevelIDs(
    const std::vector<uint64_t>& ids) const {
    std::map<uint64_t, int64_t> out;
    // No ids means nothing to count, so no query is sent.
    if (ids.empty()) return out;
    Args args;
    // Fills `args` too, so it has to run before the query that takes both.
    std::string marks = InMarks(ids, args);
    auto rows = TL_TRY(db_->Query("SELECT `level_id` AS `level_id`, COUNT(*) AS `cnt` FROM `members` WHERE "
                                  "`level_id` IN (" +
                                      marks + ") AND " + model::Member::Layout().LiveCondition() +
                                      " GROUP BY `level_id`",
                                  args));
    struct LevelCount {
        uint64_t LevelID = 0;
        int64_t Cnt = 0;
    };
    using R = LevelCount;
    for (const auto& r : TL_TRY(ReadByAlias<R>(rows, Alias("level_id", &R::LevelID), Alias("cnt", &R::Cnt))))
        out[r.LevelID] = r.Cnt;
    return out;
}

Status MemberLevelRepository::ReplaceAll(const MemberLevelChanges& changes) const {
    // Read once, so all writes of one save carry the same time.
    const auto now = clock_.Now();
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        if (!changes.DeleteIDs.empty()) {
            Args args;
            std::string marks = InMarks(changes.DeleteIDs, args);
            TL_TRY(tx.Exec("DELETE FROM `member_levels` WHERE `id` IN (" + marks + ")", args));
        }
        // Level 7, for example, becomes "__pending_7" here. This must come before the inserts, or
        // a new level could collide with a name about to be given up.
        for (const auto& level : changes.Update) {
            TL_TRY(model::UpdateColumns<MemberLevel>(
                tx, level.ID, {{"name", "__pending_" + std::to_string(level.ID)}}, now));
        }
        // Works on a copy: the id is cleared there, and the caller's `changes` never receives the
        // new ids.
        for (auto level : changes.Create) {
            level.ID = 0;
            TL_CHECK(model::Insert(tx, level, now));
        }
        // Runs last, when removed and old names are all free.
        for (const auto& level : changes.Update) {
            TL_TRY(model::UpdateColumns<MemberLevel>(tx, level.ID,
                                                     {{"name", level.Name},
                                                      {"sort", level.Sort},
                                                      {"discount", level.Discount},
                                                      {"desc", level.Desc}},
                                                     now));
        }
        return Ok();
    });
}

std::shared_ptr<MemberLevelRepository> NewMemberLevelRepository(std::shared_ptr<platform::sql::DB> db,
                                                                const base::Clock& clock) {
    return std::make_shared<MemberLevelRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
