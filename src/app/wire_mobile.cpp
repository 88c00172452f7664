/*
 * Wires the phone side of the program: the session store, the ticket store, the web server and the
 * MobileAccess controller, each kept in a lazy slot whose builder asks other areas for what it
 * needs. A builder takes its parts through TL_TRY, so the first failure goes back to the caller in
 * place of the object. BindRoutes gathers services from the other areas into one MobileDeps and
 * binds the API of the server with it, while ApplySettings hands the server its enabled flag and
 * port. State that names records of the current database is registered with the backup area, so
 * that a restore clears it.
 */
#include "app/wire_mobile.h"

#include "app/wire_admin.h"
#include "app/wire_backup.h"
#include "app/wire_bills.h"
#include "app/wire_catalogue.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_points.h"
#include "app/wire_reports.h"
#include "app/wire_stored_value.h"
#include "controller/mobile/mobile_access.h"
#include "controller/mobile/mobile_api.h"
#include "controller/mobile/session_store.h"
#include "controller/mobile/ticket_store.h"
#include "embedded/phone_pages.h"
#include "infra/config/keys.h"
#include "infra/mobileweb/server.h"
#include "platform/shell/static_assets.h"

namespace tellam::app {

namespace keys = infra::config::keys;

namespace {

// The phone page bundle built into the program; none when it is empty.
infra::mobileweb::PageLookup BuiltInPhonePages() {
    // The lookup keeps a reference to this bundle and no copy, so the bundle has to outlive the
    // server that holds the lookup.
    const platform::shell::EmbeddedBundle& bundle = embedded::kPhonePages;
    if (bundle.count == 0) return {};
    return [&bundle](std::string_view name) -> std::optional<infra::mobileweb::PageFile> {
        // The slash is added here: the name "a.html" is looked up as "/a.html", so names must come
        // in without one. An unknown name answers nullopt and is no error.
        const auto* f = bundle.Find("/" + std::string(name));
        if (f == nullptr) return std::nullopt;
        return infra::mobileweb::PageFile{f->data, platform::shell::ContentTypeFor(name)};
    };
}

}  // namespace

Result<std::shared_ptr<controller::SessionStore>> MobileArea::Sessions() {
    return sessions_.Get(c_.TraceLog(), "mobile.NewSessionStore",
                         [this]() -> Result<std::shared_ptr<controller::SessionStore>> {
                             auto log = TL_TRY(c_.Area<CoreArea>().Logger());
                             // The store gets RegisterStop as a callback, so it can place its own
                             // exit step. The moment this builder runs decides where that step
                             // falls among the others, which is what Server() relies on.
                             auto store = controller::NewSessionStore(
                                 log, c_.Clock(), controller::DefaultSessionFile(),
                                 [this](std::string name, std::function<void()> step) {
                                     c_.RegisterStop(std::move(name), std::move(step));
                                 });
                             // After a restore its sessions may name other people.
                             c_.Area<BackupArea>().ClearOnRestore()->Register(
                                 "手机登录会话", [store] { return store->Clear(); });
                             return store;
                         });
}

// Login tickets get only the clock: unlike the sessions, they are given no file and no exit step
// here.
Result<std::shared_ptr<controller::TicketStore>> MobileArea::Tickets() {
    return tickets_.Get(c_.TraceLog(), "mobile.NewTicketStore", [this]() -> Result<std::shared_ptr<controller::TicketStore>> {
        auto store = std::make_shared<controller::TicketStore>(c_.Clock());
        c_.Area<BackupArea>().ClearOnRestore()->Register("手机登录二维码", [store] { return store->Clear(); });
        return store;
    });
}

Result<std::shared_ptr<infra::mobileweb::Server>> MobileArea::Server() {
    return server_.Get(c_.TraceLog(), "mobileweb.New", [this]() -> Result<std::shared_ptr<infra::mobileweb::Server>> {
        // The server's requests log phones in; the session store is made
        // first so that its exit write runs after the server has drained.
        TL_CHECK(Need(Sessions()));
        auto log = TL_TRY(c_.Area<CoreArea>().Logger());
        infra::mobileweb::ServerOptions o;
        // The address comes from the start options, whereas the enabled flag and the port come
        // from the settings and reach the server later, through ApplySettings.
        o.lanAddress = c_.StartOptions().lanAddress;
        o.pages = BuiltInPhonePages();
        return infra::mobileweb::New(log,
                                     [this](std::string name, std::function<void()> step) {
                                         c_.RegisterStop(std::move(name), std::move(step));
                                     },
                                     std::move(o));
    });
}

Result<std::shared_ptr<controller::MobileAccessController>> MobileArea::Access() {
    return access_.Get(c_.TraceLog(), "MobileAccess", [this]() -> Result<std::shared_ptr<controller::MobileAccessController>> {
        CoreArea& core = c_.Area<CoreArea>();
        controller::MobileAccessDeps d;
        d.cfg = TL_TRY(core.Config());
        // Asking for the controller also builds the server, and through it the session store, if
        // nobody has asked for them before.
        d.server = TL_TRY(Server());
        d.guard = TL_TRY(c_.Area<AdminArea>().Guard());
        d.validator = TL_TRY(core.Validator());
        d.log = TL_TRY(core.Logger());
        d.events = c_.Area<HostArea>().Events();
        return controller::NewMobileAccess(std::move(d));
    });
}

// Safe to run before the API is open: it may bring the server up, but the phone API waits for the
// OpenAPI step that BindRoutes leaves for after the build.
Status MobileArea::ApplySettings() {
    auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
    auto server = TL_TRY(Server());
    server->Apply({cfg->Get(keys::MobileEnabled), static_cast<int>(cfg->Get(keys::MobilePort))});
    return Ok();
}

Status MobileArea::BindRoutes() {
    // The phone API's services: the database is opened here, through the
    // admin repository.
    AdminArea& admin = c_.Area<AdminArea>();
    StoredValueArea& stored = c_.Area<StoredValueArea>();
    // Taken ahead of the other services although it is used only further down, so the admin side
    // is built first and its failure ends the call before the rest is made.
    auto admins = TL_TRY(admin.AdminService());
    controller::MobileDeps d;
    d.dashboard = service::AdaptDashboardService(TL_TRY(c_.Area<ReportsArea>().DashboardService()));
    d.stores = service::AdaptStoreService(TL_TRY(admin.StoreService()));
    d.members = service::AdaptMemberService(TL_TRY(c_.Area<MembersArea>().MemberService()));
    // The registry is not passed on. It is asked for so that a faulty set of point rules fails the
    // start here, before the recharge service is built.
    TL_CHECK(Need(c_.Area<PointsArea>().Registry()));
    d.recharges = service::AdaptRechargeService(TL_TRY(stored.RechargeService()));
    d.packs = service::AdaptRechargePackService(TL_TRY(stored.RechargePackService()));
    d.items = service::AdaptConsumeItemService(TL_TRY(c_.Area<CatalogueArea>().Service()));
    d.bills = service::AdaptBillService(TL_TRY(c_.Area<BillsArea>().BillService()));
    CoreArea& core = c_.Area<CoreArea>();
    d.validator = TL_TRY(core.Validator());
    d.log = TL_TRY(core.Logger());
    d.sessions = TL_TRY(Sessions());
    d.tickets = TL_TRY(Tickets());
    d.admins = controller::AdaptAdminService(admins);
    // Passed as a pointer, so the clock of the container must live as long as the routes do.
    d.clock = &c_.Clock();
    // The kept answers of phone bookings name recharges and bills of the
    // database they were made in; a restore forgets them.
    auto kept = std::make_shared<controller::IdempotencyStore>(c_.Clock());
    c_.Area<BackupArea>().ClearOnRestore()->Register("手机端请求编号", [kept] { return kept->Clear(); });
    // The routes and the restore step share this one store, so a clear reaches the answers the
    // routes look up. It sits in no lazy slot: a second run of BindRoutes would make and register
    // another one.
    d.idempotency = kept;
    auto server = TL_TRY(Server());
    // The dependencies are moved into the routes, so nothing may read d after this line. Binding
    // comes before OpenAPI, so the API has its routes when it opens.
    controller::BindRoutes(server->API(), std::move(d));
    // The server may already be listening; its routes read the database,
    // which is migrated later in the start.
    c_.AfterBuild("phone API", [server] { server->OpenAPI(); });
    return Ok();
}

controller::ServiceProvider MobileArea::MobileAccessProvider() {
    return controller::ProvideService<controller::MobileAccessController>(
        "MobileAccess", [this] { return Access(); }, controller::BindMobileAccess);
}

}  // namespace tellam::app
