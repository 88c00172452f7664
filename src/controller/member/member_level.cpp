/*
 * Puts a role check and a cleaned request in front of the level service. Check and Save share one
 * path: the guard first, then ParseLevels, then the service, so both judge the same trimmed list.
 * A step that fails returns its error at once, and the service is not reached.
 */
#include "controller/member/member_level.h"

#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

using base::TrimSpace;

Result<std::vector<MemberLevelItem>> MemberLevelController::ParseLevels(
    const MemberLevelSaveRequest& req) const {
    TL_CHECK(validator_->Validate(req));
    // The request is const, so trimming works on a copy. The empty fallback is not what handles a
    // missing list: "required" has already refused that above.
    std::vector<MemberLevelItem> items = req.Levels.value_or(std::vector<MemberLevelItem>{});
    for (auto& item : items) {
        item.Name = TrimSpace(item.Name);
        item.Desc = TrimSpace(item.Desc);
    }
    // Trimming only shortens, so the rules can now fail only on a name that
    // was nothing but blanks: the page hears of it at that row's name.
    TL_CHECK(validator_->Validate(MemberLevelSaveRequest{items}));
    return items;
}

Result<std::vector<service::MemberLevelResponse>> MemberLevelController::List() const {
    TL_TRY(guard_->RequireLogin());
    return levels_->List();
}

Result<std::vector<std::string>> MemberLevelController::Check(const MemberLevelSaveRequest& req) const {
    // Asked before parsing, so a cashier who sends a malformed list gets ErrManagerOnly and no
    // field errors.
    TL_TRY(guard_->RequireManager());
    return levels_->Check(TL_TRY(ParseLevels(req)));
}

Result<service::MemberLevelSaveResponse> MemberLevelController::Save(const MemberLevelSaveRequest& req) const {
    TL_TRY(guard_->RequireManager());
    return levels_->Save(TL_TRY(ParseLevels(req)));
}

std::shared_ptr<MemberLevelController> NewMemberLevelController(
    std::shared_ptr<service::MemberLevelService> levels, std::shared_ptr<const Guard> guard,
    std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<MemberLevelController>(std::move(levels), std::move(guard), std::move(validator));
}

platform::shell::BoundService BindMemberLevel(std::shared_ptr<MemberLevelController> c) {
    platform::shell::BoundService svc("MemberLevel");
    BindMethod(svc, "List", c, &MemberLevelController::List);
    BindMethod(svc, "Check", c, &MemberLevelController::Check);
    BindMethod(svc, "Save", c, &MemberLevelController::Save);
    return svc;
}

}  // namespace tellam::controller
