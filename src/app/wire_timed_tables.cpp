/*
 * Wires the tables and billing templates of the timed services as two parallel chains, each from
 * repository to service to controller to provider. The chains meet at the table repository, which
 * both services use. They also reach into TimedArea, which in turn takes the template repository
 * from here. That mutual use does not loop, because the repositories on both sides need only the
 * database and the clock. Keep it so when adding a dependency.
 */
#include "app/wire_timed_tables.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_timed.h"
#include "controller/timed/timed_service_table_controller.h"
#include "controller/timed/timed_service_template_controller.h"
#include "repository/timed/timed_service_repository.h"
#include "repository/timed/timed_service_table_repository.h"
#include "repository/timed/timed_service_template_repository.h"
#include "service/timed/timed_service_table_service.h"
#include "service/timed/timed_service_template_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::TimedServiceTableRepository>> TimedTablesArea::TableRepository() {
    return tableRepo_.Get(c_.TraceLog(), "TimedServiceTableRepository",
                          [this]() -> Result<std::shared_ptr<repository::TimedServiceTableRepository>> {
                              // The builder fails with the database's error if the database is not
                              // available, and no repository is made.
                              return repository::NewTimedServiceTableRepository(
                                  TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                          });
}

Result<std::shared_ptr<repository::TimedServiceTemplateRepository>> TimedTablesArea::TemplateRepository() {
    return templateRepo_.Get(c_.TraceLog(), "TimedServiceTemplateRepository",
                             [this]() -> Result<std::shared_ptr<repository::TimedServiceTemplateRepository>> {
                                 return repository::NewTimedServiceTemplateRepository(
                                     TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                             });
}

Result<std::shared_ptr<service::TimedServiceTableService>> TimedTablesArea::TableService() {
    return tables_.Get(c_.TraceLog(), "TimedServiceTableService",
                       [this]() -> Result<std::shared_ptr<service::TimedServiceTableService>> {
                           // One after the other, so the build order is the same on every compiler.
                           auto tables = TL_TRY(TableRepository());
                           // Takes the repository of TimedArea and not its service: the table
                           // service only has to look up active services, and the repository
                           // brings in nothing beyond the database and the clock.
                           auto timed = TL_TRY(c_.Area<TimedArea>().Repository());
                           return service::NewTimedServiceTableService(
                               tables, [timed](const std::vector<uint64_t>& tableIDs) {
                                   // Answers for a whole list of tables in one call: for the IDs
                                   // 3, 5 and 8 the repository is asked once, not three times. The
                                   // captured shared pointer keeps the repository alive for as
                                   // long as the table service holds the function.
                                   return timed->FindActiveByTableIDs(tableIDs);
                               });
                       });
}

Result<std::shared_ptr<service::TimedServiceTemplateService>> TimedTablesArea::TemplateService() {
    return templates_.Get(c_.TraceLog(), "TimedServiceTemplateService",
                          [this]() -> Result<std::shared_ptr<service::TimedServiceTemplateService>> {
                              // One after the other, so the build order is the same on every compiler.
                              auto templates = TL_TRY(TemplateRepository());
                              // The same table repository object that TableService() uses, not a
                              // second one.
                              auto tables = TL_TRY(TableRepository());
                              return service::NewTimedServiceTemplateService(templates, tables);
                          });
}

Result<std::shared_ptr<controller::TimedServiceTableController>> TimedTablesArea::TableController() {
    return tableController_.Get(
        c_.TraceLog(), "TimedServiceTable",
        [this]() -> Result<std::shared_ptr<controller::TimedServiceTableController>> {
            auto tables = TL_TRY(TableService());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            // The braces fill the controller's dependencies by position, so their order must match
            // the order of the fields there. Events() comes last and cannot fail here.
            return controller::NewTimedServiceTable({tables, guard, validator, c_.Area<HostArea>().Events()});
        });
}

Result<std::shared_ptr<controller::TimedServiceTemplateController>> TimedTablesArea::TemplateController() {
    return templateController_.Get(
        c_.TraceLog(), "TimedServiceTemplate",
        [this]() -> Result<std::shared_ptr<controller::TimedServiceTemplateController>> {
            // Asking for the service first builds both repositories if nobody has needed them yet,
            // so an error from the database shows up before the guard and the validator are asked
            // for.
            auto templates = TL_TRY(TemplateService());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            return controller::NewTimedServiceTemplate(
                {templates, guard, validator, c_.Area<HostArea>().Events()});
        });
}

controller::ServiceProvider TimedTablesArea::TableProvider() {
    // The name given here is the one the service is bound under, and the lambda puts off building
    // the controller until it is called. It captures this, so the area must still exist by then.
    return controller::ProvideService<controller::TimedServiceTableController>(
        "TimedServiceTable", [this] { return TableController(); }, controller::BindTimedServiceTable);
}

controller::ServiceProvider TimedTablesArea::TemplateProvider() {
    return controller::ProvideService<controller::TimedServiceTemplateController>(
        "TimedServiceTemplate", [this] { return TemplateController(); },
        controller::BindTimedServiceTemplate);
}

}  // namespace tellam::app
