#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/member/member_level_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/member/member_level_service.h"

namespace tellam::controller {

// `MemberLevel`: the level editor. Any operator may read the list (the
// member form offers it); checking and saving it is a manager's work, as the
// editor is a manager's screen.
class MemberLevelController {
public:
    MemberLevelController(std::shared_ptr<service::MemberLevelService> levels, std::shared_ptr<const Guard> guard,
                          std::shared_ptr<const infra::validator::Validator> validator)
        : levels_(std::move(levels)), guard_(std::move(guard)), validator_(std::move(validator)) {}

    [[nodiscard]] Result<std::vector<service::MemberLevelResponse>> List() const;
    // The warnings the list would get; nothing is written.
    [[nodiscard]] Result<std::vector<std::string>> Check(const MemberLevelSaveRequest& req) const;
    [[nodiscard]] Result<service::MemberLevelSaveResponse> Save(const MemberLevelSaveRequest& req) const;

    // The request's rules, then names and descriptions without surrounding
    // white space. A name that was only white space is refused as the empty
    // name it is.
    [[nodiscard]] Result<std::vector<MemberLevelItem>> ParseLevels(const MemberLevelSaveRequest& req) const;

private:
    std::shared_ptr<service::MemberLevelService> levels_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<MemberLevelController> NewMemberLevelController(
    std::shared_ptr<service::MemberLevelService> levels, std::shared_ptr<const Guard> guard,
    std::shared_ptr<const infra::validator::Validator> validator);

// The bound service "MemberLevel".
platform::shell::BoundService BindMemberLevel(std::shared_ptr<MemberLevelController> c);

}  // namespace tellam::controller
