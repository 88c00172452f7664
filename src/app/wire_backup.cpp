/*
 * Builds the backup objects on demand, each through a Lazy member whose factory pulls in what it
 * needs from this and other areas. The chain runs from Controller() to Database(), which needs
 * both Automatic() and Backups(), and Automatic() itself needs Backups(). The manual and the
 * automatic side therefore share one backup manager. TL_TRY ends a factory at the first part that
 * fails and passes that error up the chain. Bind() starts the automatic side and registers its
 * stop with the container.
 */
#include "app/wire_backup.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "controller/database/database_controller.h"
#include "controller/events.h"
#include "controller/shell_link.h"
#include "infra/autobackup/autobackup_manager.h"
#include "infra/autobackup/backup_copier.h"
#include "infra/backup/backup_manager.h"
#include "model/member_search.h"
#include "model/migrate.h"
#include "service/database/database_service.h"

namespace tellam::app {

Result<std::shared_ptr<infra::backup::Manager>> BackupArea::Backups() {
    return backups_.Get(c_.TraceLog(), "backup.New", [this]() -> Result<std::shared_ptr<infra::backup::Manager>> {
        return infra::backup::New(TL_TRY(c_.Area<CoreArea>().Logger()), model::MemberSearchObjects());
    });
}

Result<std::shared_ptr<infra::autobackup::Manager>> BackupArea::Automatic() {
    return automatic_.Get(c_.TraceLog(), "autobackup.New",
                          [this]() -> Result<std::shared_ptr<infra::autobackup::Manager>> {
                              CoreArea& core = c_.Area<CoreArea>();
                              auto log = TL_TRY(core.Logger());
                              auto cfg = TL_TRY(core.Config());
                              auto backups = TL_TRY(Backups());
                              // Events raised before the windows exist go nowhere.
                              auto events = c_.Area<HostArea>().Events();
                              return infra::autobackup::New(
                                  log, cfg, std::make_shared<infra::autobackup::BackupCopier>(backups), c_.Clock(),
                                  [events] {
                                      if (events) events->Emit("auto-backup-changed", true);
                                  });
                          });
}

Result<std::shared_ptr<service::DatabaseService>> BackupArea::Database() {
    return database_.Get(c_.TraceLog(), "DatabaseService",
                         [this]() -> Result<std::shared_ptr<service::DatabaseService>> {
                             CoreArea& core = c_.Area<CoreArea>();
                             service::DatabaseService::Deps d;
                             d.session = TL_TRY(core.Session());
                             d.config = TL_TRY(core.Config());
                             d.backups = TL_TRY(Backups());
                             d.automatic = TL_TRY(Automatic());
                             // Capturing core by reference refers to the area itself, not to the
                             // local name, so the call stays valid after this factory has
                             // returned, for as long as the CoreArea lives.
                             d.migrate = [&core]() -> Status { return core.MigrateSchema(); };
                             // The same list that ClearOnRestore() hands out, so a Clear
                             // registered after this build still lands in the list given here.
                             d.clearOnRestore = clearOnRestore_;
                             return service::NewDatabaseService(std::move(d));
                         });
}

Result<std::shared_ptr<controller::DatabaseController>> BackupArea::Controller() {
    return controller_.Get(c_.TraceLog(), "Database",
                           [this]() -> Result<std::shared_ptr<controller::DatabaseController>> {
                               HostArea& host = c_.Area<HostArea>();
                               controller::DatabaseController::Deps d;
                               d.guard = TL_TRY(c_.Area<AdminArea>().Guard());
                               d.database = TL_TRY(Database());
                               d.validator = TL_TRY(c_.Area<CoreArea>().Validator());
                               d.dialogs = host.Dialogs();
                               // Asks for the shell at each call. A value read here would keep the
                               // answer from build time, when there may be no application yet.
                               d.appReady = [&host] { return host.Shell() != nullptr; };
                               d.clock = &c_.Clock();
                               return std::make_shared<controller::DatabaseController>(std::move(d));
                           });
}

Result<std::function<Status(std::stop_token)>> BackupArea::PreInstallBackup() {
    // Resolved now, so a build failure reaches the caller here and not in the middle of an
    // upgrade. The returned function shares ownership of the manager and can be kept and run
    // later.
    auto automatic = TL_TRY(Automatic());
    return std::function<Status(std::stop_token)>(
        [automatic](std::stop_token stop) { return automatic->BackupBeforeUpgrade(stop); });
}

Status BackupArea::Bind() {
    auto automatic = TL_TRY(Automatic());
    automatic->Bind();
    // Registered after Bind(), so a failure in Automatic() leaves no stop step behind. The step
    // holds the manager alive until the container lets go of it. A second call here would register
    // a second stop.
    c_.RegisterStop("auto-backup task", [automatic] { automatic->Stop(); });
    return Ok();
}

controller::ServiceProvider BackupArea::DatabaseProvider() {
    // Gets a way to reach the controller, not the controller itself, so making the provider does
    // not by itself build the database chain. The lambda captures this, so the area must outlive
    // the provider.
    return controller::ProvideService<controller::DatabaseController>(
        "Database", [this] { return Controller(); }, controller::BindDatabase);
}

}  // namespace tellam::app
