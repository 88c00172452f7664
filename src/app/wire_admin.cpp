/*
 * Builds the admin and store components when they are first asked for. A request for a controller
 * pulls in its service, which pulls in its repository, which takes the database from the core
 * area; the session, validator, events and phone parts come from other areas. An error at any
 * depth passes up through TL_TRY and ends the build of whatever asked. The two providers at the
 * end tie the controllers to their binding functions.
 */
#include "app/wire_admin.h"

#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_mobile.h"
#include "controller/admin/admin.h"
#include "controller/guard.h"
#include "controller/mobile/mobile_access.h"
#include "controller/mobile/ticket_store.h"
#include "controller/shell_link.h"
#include "controller/store/store.h"
#include "repository/admin/admin_repository.h"
#include "repository/store/store_repository.h"
#include "service/admin/admin_service.h"
#include "service/admin/phone_login.h"
#include "service/admin/session_tokens.h"
#include "service/store/store_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::AdminRepository>> AdminArea::AdminRepository() {
    return adminRepo_.Get(
        c_.TraceLog(), "AdminRepository", [this]() -> Result<std::shared_ptr<repository::AdminRepository>> {
            return repository::NewAdminRepository(TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
        });
}

Result<std::shared_ptr<repository::StoreRepository>> AdminArea::StoreRepository() {
    return storeRepo_.Get(c_.TraceLog(), "StoreRepository",
                          [this]() -> Result<std::shared_ptr<repository::StoreRepository>> {
                              return repository::NewStoreRepository(TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                          });
}

Result<std::shared_ptr<service::AdminService>> AdminArea::AdminService() {
    return adminService_.Get(c_.TraceLog(), "AdminService",
                             [this]() -> Result<std::shared_ptr<service::AdminService>> {
                                 return service::NewAdminService(TL_TRY(AdminRepository()));
                             });
}

Result<std::shared_ptr<service::StoreService>> AdminArea::StoreService() {
    return storeService_.Get(c_.TraceLog(), "StoreService",
                             [this]() -> Result<std::shared_ptr<service::StoreService>> {
                                 return service::NewStoreService(TL_TRY(StoreRepository()));
                             });
}

// Kept in a plain pointer and not fetched through the trace log as the other components are. The
// pointer is set only after both dependencies were obtained, so after a failure the next call
// tries again.
Result<std::shared_ptr<controller::Guard>> AdminArea::Guard() {
    if (!guard_) {
        auto session = TL_TRY(c_.Area<CoreArea>().Session());
        auto admins = TL_TRY(AdminService());
        // The lookup holds its own share of the admin service, which therefore lives at least as
        // long as the guard.
        guard_ = std::make_shared<controller::Guard>(
            session, [admins](uint64_t id) -> Result<model::Admin> { return admins->GetByID(id); });
    }
    return guard_;
}

Result<std::shared_ptr<controller::AdminController>> AdminArea::AdminController() {
    return admin_.Get(c_.TraceLog(), "Admin", [this]() -> Result<std::shared_ptr<controller::AdminController>> {
        CoreArea& core = c_.Area<CoreArea>();
        controller::AdminDeps d;
        // The order of these requests decides the order in which components not yet built are made
        // and traced, so moving a line can change the trace of a full build.
        d.admins = TL_TRY(AdminService());
        d.session = TL_TRY(core.Session());
        // Before the start-up restore: a session file restores a login only
        // with the token this database keeps for it.
        d.session->SetRestoreTokens(service::NewSessionTokens(TL_TRY(AdminRepository())));
        d.validator = TL_TRY(core.Validator());
        d.stores = TL_TRY(StoreService());
        d.log = TL_TRY(core.Logger());
        MobileArea& mobile = c_.Area<MobileArea>();
        d.phoneTickets = TL_TRY(mobile.Tickets());
        d.phoneServer = controller::NewPhoneServerPort(TL_TRY(mobile.Server()));
        d.guard = TL_TRY(Guard());
        d.events = c_.Area<HostArea>().Events();
        // Only the address is passed on: the container's clock has to outlive the controller.
        d.clock = &c_.Clock();
        return controller::NewAdmin(std::move(d));
    });
}

Result<std::shared_ptr<controller::StoreController>> AdminArea::StoreController() {
    return store_.Get(c_.TraceLog(), "Store", [this]() -> Result<std::shared_ptr<controller::StoreController>> {
        HostArea& hostArea = c_.Area<HostArea>();
        controller::StoreDeps d;
        d.stores = TL_TRY(StoreService());
        // The session is not stored in the store's dependencies. It is asked for here so that it
        // is built at this point, and so that its failure ends the build of this controller.
        TL_CHECK(Need(c_.Area<CoreArea>().Session()));
        d.validator = TL_TRY(c_.Area<CoreArea>().Validator());
        d.guard = TL_TRY(Guard());
        d.events = hostArea.Events();
        d.dialogs = hostArea.Dialogs();
        return controller::NewStore(std::move(d));
    });
}

// Making the provider builds nothing; the controller is requested when the provider calls the
// lambda. The lambda holds a bare pointer to this area, which must still exist then.
controller::ServiceProvider AdminArea::AdminProvider() {
    return controller::ProvideService<controller::AdminController>(
        "Admin", [this] { return AdminController(); }, controller::BindAdmin);
}

controller::ServiceProvider AdminArea::StoreProvider() {
    return controller::ProvideService<controller::StoreController>(
        "Store", [this] { return StoreController(); }, controller::BindStore);
}

}  // namespace tellam::app
