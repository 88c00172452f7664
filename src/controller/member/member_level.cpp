#include "controller/member/member_level.h"

#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

using base::TrimSpace;

Result<std::vector<service::MemberLevelInput>> MemberLevelController::ParseLevels(
    const MemberLevelSaveRequest& req) const {
    TL_CHECK(validator_->Validate(req));
    std::vector<MemberLevelItem> items = req.Levels.value_or(std::vector<MemberLevelItem>{});
    for (auto& item : items) {
        item.Name = TrimSpace(item.Name);
        item.Desc = TrimSpace(item.Desc);
    }
    // Trimming only shortens, so the rules can now fail only on a name that
    // was nothing but blanks: the page hears of it at that row's name.
    TL_CHECK(validator_->Validate(MemberLevelSaveRequest{items}));
    std::vector<service::MemberLevelInput> out;
    out.reserve(items.size());
    for (auto& item : items) out.push_back({item.ID, std::move(item.Name), item.Discount, std::move(item.Desc)});
    return out;
}

Result<std::vector<MemberLevelResponse>> MemberLevelController::List() const {
    TL_TRY(guard_->RequireLogin());
    auto levels = TL_TRY(levels_->List());
    std::vector<MemberLevelResponse> out;
    out.reserve(levels.size());
    for (const auto& l : levels) out.push_back(MemberLevelResponse::From(l));
    return out;
}

Result<std::vector<std::string>> MemberLevelController::Check(const MemberLevelSaveRequest& req) const {
    TL_TRY(guard_->RequireManager());
    return levels_->Check(TL_TRY(ParseLevels(req)));
}

Result<MemberLevelSaveResponse> MemberLevelController::Save(const MemberLevelSaveRequest& req) const {
    TL_TRY(guard_->RequireManager());
    auto saved = TL_TRY(levels_->Save(TL_TRY(ParseLevels(req))));
    MemberLevelSaveResponse out;
    out.Levels.reserve(saved.Levels.size());
    for (const auto& l : saved.Levels) out.Levels.push_back(MemberLevelResponse::From(l));
    out.Warnings = std::move(saved.Warnings);
    return out;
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
