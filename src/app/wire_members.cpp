#include "app/wire_members.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"

namespace tellam::app {

Result<std::shared_ptr<repository::MemberRepository>> MembersArea::MemberRepository() {
    return memberRepo_.Get(c_.TraceLog(), "MemberRepository",
                           [this]() -> Result<std::shared_ptr<repository::MemberRepository>> {
                               return repository::NewMemberRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                      c_.Clock());
                           });
}

Result<std::shared_ptr<repository::MemberLevelRepository>> MembersArea::MemberLevelRepository() {
    return levelRepo_.Get(c_.TraceLog(), "MemberLevelRepository",
                          [this]() -> Result<std::shared_ptr<repository::MemberLevelRepository>> {
                              return repository::NewMemberLevelRepository(TL_TRY(c_.Area<CoreArea>().Database()));
                          });
}

Result<std::shared_ptr<repository::BillRepository>> MembersArea::BillRepository() {
    return billRepo_.Get(c_.TraceLog(), "BillRepository",
                         [this]() -> Result<std::shared_ptr<repository::BillRepository>> {
                             return repository::NewBillRepository(TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                         });
}

Result<std::shared_ptr<service::MemberService>> MembersArea::MemberService() {
    return members_.Get(c_.TraceLog(), "MemberService", [this]() -> Result<std::shared_ptr<service::MemberService>> {
        // One after the other, so the build order is the same on every compiler.
        auto members = TL_TRY(MemberRepository());
        auto levels = TL_TRY(MemberLevelRepository());
        auto bills = TL_TRY(BillRepository());
        return service::NewMemberService(members, levels, bills, c_.Clock());
    });
}

Result<std::shared_ptr<service::MemberLevelService>> MembersArea::MemberLevelService() {
    return levels_.Get(c_.TraceLog(), "MemberLevelService",
                       [this]() -> Result<std::shared_ptr<service::MemberLevelService>> {
                           return service::NewMemberLevelService(TL_TRY(MemberLevelRepository()));
                       });
}

Result<std::shared_ptr<controller::MemberLevelController>> MembersArea::MemberLevelController() {
    return levelController_.Get(c_.TraceLog(), "MemberLevel",
                                [this]() -> Result<std::shared_ptr<controller::MemberLevelController>> {
                                    auto levels = TL_TRY(MemberLevelService());
                                    auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                    auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                    return controller::NewMemberLevelController(levels, guard, validator);
                                });
}

controller::ServiceProvider MembersArea::MemberLevelProvider() {
    return controller::ProvideService<controller::MemberLevelController>(
        "MemberLevel", [this] { return MemberLevelController(); }, controller::BindMemberLevel);
}

}  // namespace tellam::app
