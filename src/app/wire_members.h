#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/member/member_level.h"
#include "controller/provide.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "service/member/member_level_service.h"
#include "service/member/member_service.h"

namespace tellam::app {

// Members and their levels, and the bill reads the member list needs.
class MembersArea final : public AreaBase {
public:
    explicit MembersArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<repository::MemberRepository>> MemberRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::MemberLevelRepository>> MemberLevelRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::BillRepository>> BillRepository();
    [[nodiscard]] Result<std::shared_ptr<service::MemberService>> MemberService();
    [[nodiscard]] Result<std::shared_ptr<service::MemberLevelService>> MemberLevelService();
    [[nodiscard]] Result<std::shared_ptr<controller::MemberLevelController>> MemberLevelController();

    // Bound service "MemberLevel".
    controller::ServiceProvider MemberLevelProvider();

private:
    Container& c_;
    Lazy<repository::MemberRepository> memberRepo_;
    Lazy<repository::MemberLevelRepository> levelRepo_;
    Lazy<repository::BillRepository> billRepo_;
    Lazy<service::MemberService> members_;
    Lazy<service::MemberLevelService> levels_;
    Lazy<controller::MemberLevelController> levelController_;
};

}  // namespace tellam::app
