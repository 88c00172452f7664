/*
 * Wires the AI connector: a manager, a reader over the services for questions, and actions over
 * the controllers for opening things. Settings() and Bind() share the one manager. Bind() is the
 * start-up path and fills the manager in a fixed order, with reader, opener and access first and
 * the configured port, token and enabled flag last. Controller() serves the settings page and
 * reaches the manager through the settings service.
 */
#include "app/wire_connector.h"

#include "app/wire_admin.h"
#include "app/wire_bills.h"
#include "app/wire_catalogue.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_points.h"
#include "app/wire_reports.h"
#include "app/wire_stored_value.h"
#include "app/wire_timed.h"
#include "app/wire_timed_tables.h"
#include "app/wire_times_cards.h"
#include "controller/connector/connector_access.h"
#include "controller/connector/connector_actions.h"
#include "controller/connector/connector_controller.h"
#include "controller/shell_link.h"
#include "host/main_window.h"
#include "infra/config/keys.h"
#include "infra/connector/manager.h"
#include "service/connector/connector_reader.h"
#include "service/connector/connector_settings.h"

namespace tellam::app {

namespace keys = infra::config::keys;
namespace connector = infra::connector;

Result<std::shared_ptr<connector::Manager>> ConnectorArea::Manager() {
    return manager_.Get(c_.TraceLog(), "connector.New", [this]() -> Result<std::shared_ptr<connector::Manager>> {
        auto log = TL_TRY(c_.Area<CoreArea>().Logger());
        connector::ManagerOptions o;
        // Borrowed, so the container must outlive the manager.
        o.clock = &c_.Clock();
        return connector::New(log,
                              [this](std::string name, std::function<void()> step) {
                                  c_.RegisterStop(std::move(name), std::move(step));
                              },
                              std::move(o));
    });
}

Result<std::shared_ptr<service::ConnectorReader>> ConnectorArea::Reader() {
    return reader_.Get(c_.TraceLog(), "NewConnectorReader", [this]() -> Result<std::shared_ptr<service::ConnectorReader>> {
        auto& members = c_.Area<MembersArea>();
        auto& stored = c_.Area<StoredValueArea>();
        auto& bills = c_.Area<BillsArea>();
        auto& cards = c_.Area<TimesCardsArea>();
        auto& tables = c_.Area<TimedTablesArea>();
        // Filled one field at a time, so the first service that fails ends the build with its own
        // error and no reader with gaps is made.
        service::ConnectorServices s;
        s.members = TL_TRY(members.MemberService());
        s.levels = TL_TRY(members.MemberLevelService());
        s.store = TL_TRY(c_.Area<AdminArea>().StoreService());
        s.bills = TL_TRY(bills.BillService());
        s.recharges = TL_TRY(stored.RechargeService());
        s.trades = TL_TRY(bills.TradeService());
        s.points = TL_TRY(c_.Area<PointsArea>().Service());
        s.times = TL_TRY(cards.CardService());
        s.withdrawals = TL_TRY(stored.WithdrawalService());
        s.summary = TL_TRY(c_.Area<ReportsArea>().BusinessSummaryService());
        s.consumeItems = TL_TRY(c_.Area<CatalogueArea>().Service());
        s.rechargePacks = TL_TRY(stored.RechargePackService());
        s.timesTemplates = TL_TRY(cards.TemplateService());
        s.timedServices = TL_TRY(c_.Area<TimedArea>().Service());
        s.timedTables = TL_TRY(tables.TableService());
        // s is moved from here and is not used again.
        return service::NewConnectorReader(std::move(s), c_.Clock());
    });
}

Result<std::shared_ptr<controller::ConnectorActions>> ConnectorArea::Actions() {
    return actions_.Get(c_.TraceLog(), "NewConnectorActions",
                        [this]() -> Result<std::shared_ptr<controller::ConnectorActions>> {
                            auto& core = c_.Area<CoreArea>();
                            auto& stored = c_.Area<StoredValueArea>();
                            // Takes controllers where Reader() takes services. The bill controller
                            // is the one behind the bound service "Bill", so a till opened by the
                            // connector goes through the same object as one opened from the page.
                            return controller::NewConnectorActions(
                                TL_TRY(c_.Area<MembersArea>().MemberController()),
                                TL_TRY(c_.Area<BillsArea>().BillController()), TL_TRY(stored.RechargeController()),
                                TL_TRY(stored.WithdrawalController()), TL_TRY(c_.Area<TimesCardsArea>().CardController()),
                                TL_TRY(c_.Area<TimedArea>().Controller()), TL_TRY(core.Session()),
                                TL_TRY(core.Logger()));
                        });
}

Result<std::shared_ptr<service::ConnectorSettingsService>> ConnectorArea::Settings() {
    return settings_.Get(c_.TraceLog(), "ConnectorSettingsService",
                         [this]() -> Result<std::shared_ptr<service::ConnectorSettingsService>> {
                             CoreArea& core = c_.Area<CoreArea>();
                             service::ConnectorSettingsService::Deps d;
                             d.config = TL_TRY(core.Config());
                             // The manager that Bind() sets up at start, so settings changed later
                             // act on that one and not on a second connector.
                             d.manager = TL_TRY(Manager());
                             d.log = TL_TRY(core.Logger());
                             return service::NewConnectorSettingsService(std::move(d));
                         });
}

Result<std::shared_ptr<controller::ConnectorController>> ConnectorArea::Controller() {
    return controller_.Get(c_.TraceLog(), "Connector", [this]() -> Result<std::shared_ptr<controller::ConnectorController>> {
        CoreArea& core = c_.Area<CoreArea>();
        HostArea& host = c_.Area<HostArea>();
        controller::ConnectorController::Deps d;
        d.settings = TL_TRY(Settings());
        d.guard = TL_TRY(c_.Area<AdminArea>().Guard());
        d.validator = TL_TRY(core.Validator());
        d.log = TL_TRY(core.Logger());
        d.dialogs = host.Dialogs();
        // Looked up at each call, since the shell may appear after the controller has been built.
        d.appReady = [&host] { return host.Shell() != nullptr; };
        // Returns null while there is no shell, so the caller must check. The clipboard belongs to
        // the application and the pointer must not be kept beyond its life.
        d.clipboard = [&host]() -> platform::shell::Clipboard* {
            auto app = host.Shell();
            return app ? &app->GetClipboard() : nullptr;
        };
        return controller::NewConnector(std::move(d));
    });
}

controller::ServiceProvider ConnectorArea::ConnectorProvider() {
    return controller::ProvideService<controller::ConnectorController>(
        "Connector", [this] { return Controller(); }, controller::BindConnector);
}

Status ConnectorArea::Bind() {
    auto manager = TL_TRY(Manager());
    // The window tools' main-page opener goes through the application.
    TL_CHECK(Need(c_.Area<HostArea>().Application()));
    // Reader, opener and access are in place before Apply() hands over the enabled flag. If one of
    // them cannot be built, Bind() returns before Apply() and the start-up settings are not
    // applied.
    manager->SetReader(TL_TRY(Reader()));
    auto actions = TL_TRY(Actions());
    // Held weakly: the connector outlives the application at exit, and a
    // call that comes then is told the application is not ready.
    std::weak_ptr<host::DesktopApp> app = c_.Area<HostArea>().BuiltApp();
    // The pointer from lock() lives until the end of the full expression, so the application
    // cannot go away while OpenMainPage runs. After exit lock() gives null, and that null is what
    // OpenMainPage receives.
    actions->SetMainPageOpener([app](const std::string& route) { return host::OpenMainPage(app.lock().get(), route); });
    manager->SetOpener(actions);
    // Uses the session guard of the admin area, the same source the controllers take theirs from.
    manager->SetAccess(controller::NewConnectorAccess(TL_TRY(c_.Area<AdminArea>().Guard())));

    auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
    int port = static_cast<int>(cfg->Get(keys::ConnectorPort));
    // Replaces a port outside 1024 to 65535 for this start and leaves the stored setting as it is.
    // A configured 80 or 70000 becomes the default, while 1024 and 65535 themselves are kept.
    if (port < 1024 || port > 65535) port = connector::kDefaultPort;
    // Called even when the connector is switched off: the flag is passed along with port and
    // token, and the manager decides by it.
    manager->Apply({cfg->Get(keys::ConnectorEnabled), port, cfg->Get(keys::ConnectorToken)});
    return Ok();
}

}  // namespace tellam::app
