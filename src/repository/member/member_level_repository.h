#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/member_level.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// What a save of the level list does to the stored levels.
struct MemberLevelChanges {
    std::vector<model::MemberLevel> Create;  // new levels, in list order
    std::vector<model::MemberLevel> Update;  // kept levels with their new values, in list order
    std::vector<uint64_t> DeleteIDs;         // stored levels the list no longer holds
};

// The queries over `member_levels`. Levels are deleted for good.
class MemberLevelRepository {
public:
    // `clock` stamps the writes and must outlive the repository.
    MemberLevelRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Every level, by sort number, then id.
    [[nodiscard]] Result<std::vector<model::MemberLevel>> List() const;
    [[nodiscard]] Result<std::optional<model::MemberLevel>> FindByID(uint64_t id) const;
    // Live members per level id, for the given ids only; levels without
    // members are absent.
    [[nodiscard]] Result<std::map<uint64_t, int64_t>> CountMembersByLevelIDs(const std::vector<uint64_t>& ids) const;

    // Applies the changes in one transaction. The name is unique over the
    // table, so kept levels first give up their names for placeholders made
    // of their ids: kept levels may then swap names and a new level may take
    // the name of a removed or renamed one.
    [[nodiscard]] Status ReplaceAll(const MemberLevelChanges& changes) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<MemberLevelRepository> NewMemberLevelRepository(std::shared_ptr<platform::sql::DB> db,
                                                                const base::Clock& clock);

}  // namespace tellam::repository
