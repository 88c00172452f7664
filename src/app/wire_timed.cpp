/*
 * Builds the timed-service objects on request and runs their start-up repair. A getter passes a
 * builder to its Lazy field, and the builder asks other getters for its parts, so asking for the
 * controller brings up the service, and the service brings up the repository on the database. A
 * part that fails to build ends the builder through TL_TRY, and the error travels back to whoever
 * asked. The checkout source and the service are given the same repository object.
 */
#include "app/wire_timed.h"

#include <chrono>

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_timed_tables.h"
#include "app/wire_window.h"
#include "controller/timed/timed_service_controller.h"
#include "controller/window/window_opener.h"
#include "repository/timed/timed_service_repository.h"
#include "repository/timed/timed_service_source.h"
#include "service/timed/timed_service_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::TimedServiceRepository>> TimedArea::Repository() {
    return repo_.Get(c_.TraceLog(), "TimedServiceRepository",
                     [this]() -> Result<std::shared_ptr<repository::TimedServiceRepository>> {
                         // TL_TRY returns from the lambda, not from Repository(), so the Lazy
                         // receives the error as the builder's result.
                         return repository::NewTimedServiceRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                      c_.Clock());
                     });
}

Result<std::shared_ptr<repository::TimedServiceSource>> TimedArea::Source() {
    return source_.Get(c_.TraceLog(), "TimedServiceSource",
                       [this]() -> Result<std::shared_ptr<repository::TimedServiceSource>> {
                           return repository::NewTimedServiceSource(TL_TRY(Repository()));
                       });
}

Result<std::shared_ptr<service::TimedServiceService>> TimedArea::Service() {
    return service_.Get(c_.TraceLog(), "TimedServiceService",
                        [this]() -> Result<std::shared_ptr<service::TimedServiceService>> {
                            // One after the other, so the build order is the same on every compiler.
                            service::TimedServiceService::Deps d;
                            d.repo = TL_TRY(Repository());
                            d.members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
                            auto tpls = TL_TRY(c_.Area<TimedTablesArea>().TemplateRepository());
                            // The lambda holds its own shared pointer, so the template repository
                            // lives as long as the service keeps this function. Each call does a
                            // fresh FindByID; no template is read while wiring.
                            d.templates = [tpls](uint64_t id) { return tpls->FindByID(id); };
                            d.log = TL_TRY(c_.Area<CoreArea>().Logger());
                            return service::NewTimedServiceService(std::move(d));
                        });
}

Result<std::shared_ptr<controller::TimedServiceController>> TimedArea::Controller() {
    return controller_.Get(c_.TraceLog(), "TimedService",
                           [this]() -> Result<std::shared_ptr<controller::TimedServiceController>> {
                               controller::TimedServiceDeps d;
                               // One after the other, so the build order is the same on every compiler.
                               d.services = TL_TRY(Service());
                               d.guard = TL_TRY(c_.Area<AdminArea>().Guard());
                               d.validator = TL_TRY(c_.Area<CoreArea>().Validator());
                               // Events() gives no Result, so it needs no TL_TRY, unlike the parts
                               // around it.
                               d.events = c_.Area<HostArea>().Events();
                               d.windows = TL_TRY(c_.Area<WindowArea>().Windows());
                               return controller::NewTimedService(std::move(d), c_.Clock());
                           });
}

controller::ServiceProvider TimedArea::Provider() {
    // The lambda keeps a bare this, so the area must outlive the provider. Controller() runs when
    // the lambda is called, not when the provider is made.
    return controller::ProvideService<controller::TimedServiceController>(
        "TimedService", [this] { return Controller(); }, controller::BindTimedService);
}

Status TimedArea::RecoverAll() {
    auto timed = TL_TRY(Service());
    auto log = TL_TRY(c_.Area<CoreArea>().Logger());
    // Whole milliseconds, as MySQL keeps them: the intervals closed here
    // then count the same seconds on both engines.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(c_.Clock().Now());
    // The error of the repair itself ends here as a warning, and Ok is returned below. An error in
    // building the service or the logger has already gone to the caller through TL_TRY. The floor
    // above cuts and never rounds up: 10.9996 s becomes 10.999 s, so the repair time is never
    // later than the clock's reading.
    if (auto st = timed->RecoverAll(now); !st) {
        log->Warn("计时服务启动自检修复未全部完成", {{"error", st.error().LogText()}});
    }
    return Ok();
}

// Uses the same controller as the bound service. If it cannot be built, the error is returned
// before any window is asked for.
Status TimedArea::OpenStartWindow(uint64_t memberID, controller::Present present) {
    auto timed = TL_TRY(Controller());
    return timed->ShowWindow(memberID, present);
}

}  // namespace tellam::app
