#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class MemberController;
class MemberLevelController;
class MemberOpener;
class MemberPicker;
}
namespace tellam::repository {
class BillRepository;
class MemberLevelRepository;
class MemberRepository;
}
namespace tellam::service {
class MemberLevelService;
struct MemberRecordCounters;
class MemberService;
}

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
    [[nodiscard]] Result<std::shared_ptr<controller::MemberController>> MemberController();
    [[nodiscard]] Result<std::shared_ptr<controller::MemberPicker>> MemberPicker();
    // The counts of a member's records on the detail window.
    [[nodiscard]] Result<service::MemberRecordCounters> RecordCounters();
    // The member detail window as other areas open it (brought to the front).
    std::shared_ptr<controller::MemberOpener> DetailOpener();

    // Bound service "MemberLevel".
    controller::ServiceProvider MemberLevelProvider();
    // Bound service "Member".
    controller::ServiceProvider MemberProvider();
    // Bound service "MemberPicker".
    controller::ServiceProvider MemberPickerProvider();
    // Start-up call "RegisterMemberRowContextMenu": the member rows' menu,
    // whose windows are built at the first click.
    [[nodiscard]] Status RegisterMemberRowContextMenu();

private:
    Container& c_;
    Lazy<repository::MemberRepository> memberRepo_;
    Lazy<repository::MemberLevelRepository> levelRepo_;
    Lazy<repository::BillRepository> billRepo_;
    Lazy<service::MemberService> members_;
    Lazy<service::MemberLevelService> levels_;
    Lazy<controller::MemberLevelController> levelController_;
    Lazy<controller::MemberController> memberController_;
    Lazy<controller::MemberPicker> picker_;
};

}  // namespace tellam::app
