/*
 * Creates members from checked import rows one by one and gives back one result per row in the
 * same order. It reads the levels once, resolves each row's level name to an id, and passes the
 * row to the ordinary Create.
 */
#include "service/member/member_import.h"

#include <fmt/format.h>

#include "service/member/member_service.h"

namespace tellam::service {

std::string memberImportReason(const Error& err) {
    if (err.Is(ErrMemberPhoneTaken)) return ErrMemberPhoneTaken.Text();
    if (err.Is(ErrMemberLevelNotFound)) return ErrMemberLevelNotFound.Text();
    return err.Text();
}

Result<std::vector<MemberImportResult>> MemberService::Import(const std::vector<MemberImportRow>& rows,
                                                             uint64_t operatorID) const {
    // Failing to read the levels is the one error that fails the whole call; later ones are kept
    // as row reasons.
    const auto levels = TL_TRY(levels_->List());
    std::vector<MemberImportResult> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        MemberImportResult r{row.RowNo, false, {}};
        if (levels.empty()) {
            r.Reason = ErrNoMemberLevels.Text();
            out.push_back(std::move(r));
            continue;
        }
        uint64_t levelID = 0;
        if (row.LevelName.empty()) {
            // Relies on the list starting with the lowest level.
            levelID = levels.front().ID;
        } else {
            for (const auto& l : levels) {
                if (l.Name == row.LevelName) {
                    levelID = l.ID;
                    break;
                }
            }
        }
        // Zero means that no level has exactly this name.
        if (levelID == 0) {
            r.Reason = fmt::format("会员等级“{}”不存在", row.LevelName);
            out.push_back(std::move(r));
            continue;
        }
        MemberCreateRequest in;
        in.Nickname = row.Nickname;
        in.Phone = row.Phone;
        in.Gender = row.Gender;
        in.Birthday = row.Birthday;
        in.LevelID = levelID;
        in.Remark = row.Remark;
        // A refused row does not stop the loop, and members created before it stay.
        if (auto created = Create(in, operatorID); created) {
            r.Success = true;
        } else {
            r.Reason = memberImportReason(created.error());
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace tellam::service
