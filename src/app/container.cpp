#include "app/container.h"

#include <algorithm>
#include <random>

#include "controller/admin/phone_login.h"
#include "embedded/desktop_pages.h"
#include "infra/database/database.h"
#include "host/autostart_reconcile.h"
#include "host/main_window.h"
#include "host/popup_windows.h"
#include "host/tray.h"
#include "model/migrate.h"
#include "host/settings_appliers.h"

namespace tellam::app {

namespace shell = platform::shell;

namespace {

// The constructor's own failure, named after it.
template <class T>
Result<T> Named(std::string_view name, Result<T> made) {
    if (!made) return Fail(Error::Wrap(fmt::format("{} 失败", name), made.error()));
    return made;
}

// Makes `r` (a component a step needs, but does not use itself) or passes its failure on.
template <class T>
Status Need(const Result<T>& r) {
    if (!r) return Fail(r.error());
    return Ok();
}

}  // namespace

struct Container::Call {
    int number;
    std::string_view name;
    Status (Container::*run)();
};

const std::vector<Container::Call>& Container::Calls() {
    static const std::vector<Call> calls = {
        {1, "speech.Bind", &Container::BindSpeech},
        {2, "mobileweb.Apply", &Container::ApplyPhoneSettings},
        {3, "mobile.BindRoutes", &Container::BindPhoneRoutes},
        {4, "BindConnector", &Container::BindConnector},
        {5, "RegisterNotificationActionProviders", &Container::RegisterNotificationActionProviders},
        {6, "RegisterBillRowContextMenu", &Container::RegisterBillRowContextMenu},
        {7, "RegisterMemberRowContextMenu", &Container::RegisterMemberRowContextMenu},
        {8, "RegisterRechargeRowContextMenu", &Container::RegisterRechargeRowContextMenu},
        {9, "RegisterTimesCardRowContextMenu", &Container::RegisterTimesCardRowContextMenu},
        {10, "BindWechatAutoPos", &Container::BindWechatAutoPos},
        {11, "distribution.Bind", &Container::BindDistribution},
        {12, "SetUpdateNotifier", &Container::SetUpdateNotifier},
        {13, "SetPreInstallBackup", &Container::SetPreInstallBackup},
        {14, "BindUpdater", &Container::BindUpdater},
        {15, "database.Migrate", &Container::MigrateDatabase},
        {16, "ConsumeItemService.BackfillPinyin", &Container::BackfillConsumeItemPinyin},
        {17, "RechargePackService.BackfillPinyin", &Container::BackfillRechargePackPinyin},
        {18, "RecoverAll", &Container::RepairTimedServices},
        {19, "reminder.Register", &Container::RegisterExpiringCardScanner},
        {20, "reminder.Bind", &Container::BindReminder},
        {21, "autobackup.Bind", &Container::BindAutoBackup},
        {22, "ReconcileAutostart", &Container::ReconcileAutostart},
        {23, "CreateWindow", &Container::CreateMainWindow},
        {24, "BuildSystemTray", &Container::BuildSystemTray},
        {25, "WatchPopupWindows", &Container::WatchPopupWindows},
        {26, "InitGlobalShortcuts", &Container::InitGlobalShortcuts},
        {27, "BindWindowPool", &Container::BindWindowPool},
    };
    return calls;
}

Container::Container(Options opts)
    : opts_(std::move(opts)),
      events_(std::make_shared<controller::Events>()),
      dialogs_(std::make_shared<controller::ShellFileDialogs>([this] { return Shell(); })),
      hotkeys_(host::GlobalHotkeys::New()),
      wechatRunner_(std::make_shared<AbsentWechatAutoPosRunner>()),
      updaterSchedule_(std::make_shared<AbsentUpdaterSchedule>()),
      reminderWake_(std::make_shared<AbsentReminderWake>()),
      openers_(controller::UnavailableOpeners()) {}

Container::~Container() = default;

Status Container::Build() {
    for (const Call& call : Calls()) {
        trace_.Add(fmt::format("call {} {}", call.number, call.name));
        TL_CHECK((this->*call.run)());
    }
    return Ok();
}

void Container::Stop() {
    if (stopped_) return;
    stopped_ = true;
    auto log = log_.Value() ? log_.Value() : infra::logger::NewStderr();
    for (const std::string& name : stops_.RunAll(log)) trace_.Add("stop " + name);
}

void Container::Absent(std::string what) {
    trace_.Add("absent " + what);
    if (std::find(absent_.begin(), absent_.end(), what) == absent_.end()) absent_.push_back(std::move(what));
}

void Container::AbsentStop(std::string name) {
    // Registered where the absent component would register it, so the exit
    // runs its steps in the order of a full build.
    trace_.Add("register stop " + name);
    stops_.Register(std::move(name), [] {});
}

// --- components ---------------------------------------------------------------

Result<std::shared_ptr<infra::config::Config>> Container::Config() {
    return config_.Get(trace_, "config", [] { return Named("config.New", infra::config::New()); });
}

Result<std::shared_ptr<infra::logger::Logger>> Container::Logger() {
    return log_.Get(trace_, "logger", [this]() -> Result<std::shared_ptr<infra::logger::Logger>> {
        auto cfg = TL_TRY(Config());
        return Named("logger.New", infra::logger::New(*cfg));
    });
}

Result<std::shared_ptr<platform::sql::DB>> Container::Database() {
    return db_.Get(trace_, "database", [this]() -> Result<std::shared_ptr<platform::sql::DB>> {
        auto cfg = TL_TRY(Config());
        auto log = TL_TRY(Logger());
        return Named("database.New", infra::database::New(cfg, log));
    });
}

Result<std::shared_ptr<const infra::validator::Validator>> Container::Validator() {
    return validator_.Get(trace_, "validator", [] { return Named("validator.New", infra::validator::New()); });
}

Result<std::shared_ptr<infra::session::Manager>> Container::Session() {
    return session_.Get(trace_, "session", [this]() -> Result<std::shared_ptr<infra::session::Manager>> {
        return infra::session::NewManager(TL_TRY(Logger()));
    });
}

Result<std::shared_ptr<host::windowsize::Manager>> Container::WindowSizes() {
    return sizes_.Get(trace_, "windowsize", [this]() -> Result<std::shared_ptr<host::windowsize::Manager>> {
        return host::windowsize::NewManager(TL_TRY(Logger()));
    });
}

Result<std::shared_ptr<repository::AdminRepository>> Container::AdminRepository() {
    return adminRepo_.Get(trace_, "AdminRepository",
                          [this]() -> Result<std::shared_ptr<repository::AdminRepository>> {
                              return repository::NewAdminRepository(TL_TRY(Database()));
                          });
}

Result<std::shared_ptr<repository::StoreRepository>> Container::StoreRepository() {
    return storeRepo_.Get(trace_, "StoreRepository",
                          [this]() -> Result<std::shared_ptr<repository::StoreRepository>> {
                              return repository::NewStoreRepository(TL_TRY(Database()));
                          });
}

Result<std::shared_ptr<repository::NotificationRepository>> Container::NotificationRepository() {
    return notificationRepo_.Get(trace_, "NotificationRepository",
                                 [this]() -> Result<std::shared_ptr<repository::NotificationRepository>> {
                                     return repository::NewNotificationRepository(TL_TRY(Database()));
                                 });
}

Result<std::shared_ptr<service::AdminService>> Container::AdminService() {
    return adminService_.Get(trace_, "AdminService", [this]() -> Result<std::shared_ptr<service::AdminService>> {
        return service::NewAdminService(TL_TRY(AdminRepository()));
    });
}

Result<std::shared_ptr<service::StoreService>> Container::StoreService() {
    return storeService_.Get(trace_, "StoreService", [this]() -> Result<std::shared_ptr<service::StoreService>> {
        return service::NewStoreService(TL_TRY(StoreRepository()));
    });
}

Result<std::shared_ptr<service::NotificationService>> Container::NotificationService() {
    return notificationService_.Get(trace_, "NotificationService",
                                    [this]() -> Result<std::shared_ptr<service::NotificationService>> {
                                        return service::NewNotificationService(TL_TRY(NotificationRepository()));
                                    });
}

Result<std::shared_ptr<infra::distribution::Manager>> Container::Identity() {
    return identity_.Get(trace_, "distribution", [this]() -> Result<std::shared_ptr<infra::distribution::Manager>> {
        return infra::distribution::New(TL_TRY(Logger()));
    });
}

Result<std::shared_ptr<controller::Guard>> Container::Guard() {
    if (!guard_) {
        auto session = TL_TRY(Session());
        auto admins = TL_TRY(AdminService());
        guard_ = std::make_shared<controller::Guard>(
            session, [admins](uint64_t id) -> Result<model::Admin> { return admins->GetByID(id); });
    }
    return guard_;
}

Result<std::shared_ptr<controller::Admin>> Container::AdminController() {
    return admin_.Get(trace_, "Admin", [this]() -> Result<std::shared_ptr<controller::Admin>> {
        controller::AdminDeps d;
        d.admins = TL_TRY(AdminService());
        d.session = TL_TRY(Session());
        d.validator = TL_TRY(Validator());
        d.stores = TL_TRY(StoreService());
        d.log = TL_TRY(Logger());
        // FIXME: phone access is not in this build; the admin's phone login
        // ticket answers that it is switched off until it is.
        d.phoneTickets = controller::NullPhoneTicketStore();
        d.phoneServer = controller::NullPhoneServer();
        d.guard = TL_TRY(Guard());
        d.events = events_;
        return controller::NewAdmin(std::move(d));
    });
}

Result<std::shared_ptr<controller::Store>> Container::StoreController() {
    return store_.Get(trace_, "Store", [this]() -> Result<std::shared_ptr<controller::Store>> {
        controller::StoreDeps d;
        d.stores = TL_TRY(StoreService());
        TL_CHECK(Need(Session()));
        d.validator = TL_TRY(Validator());
        d.guard = TL_TRY(Guard());
        d.events = events_;
        d.dialogs = dialogs_;
        return controller::NewStore(std::move(d));
    });
}

std::shared_ptr<platform::shell::App> Container::Shell() const {
    auto app = app_.Value();
    return app ? app->ShellPtr() : nullptr;
}

std::shared_ptr<host::foreground::Presenter> Container::Presenter() {
    if (!presenterMade_) {
        presenterMade_ = true;
        if (opts_.presenter) presenter_ = opts_.presenter();
    }
    return presenter_;
}

Result<std::shared_ptr<host::windowpool::Pool>> Container::Pool() {
    return pool_.Get(trace_, "windowpool", [this]() -> Result<std::shared_ptr<host::windowpool::Pool>> {
        auto log = TL_TRY(Logger());
        auto sizes = TL_TRY(WindowSizes());
        return host::windowpool::New(log, sizes, host::windowpool::PresentWith(Presenter()));
    });
}

Result<std::shared_ptr<controller::Window>> Container::WindowController() {
    return window_.Get(trace_, "Window", [this]() -> Result<std::shared_ptr<controller::Window>> {
        auto log = TL_TRY(Logger());
        auto pool = TL_TRY(Pool());
        auto guard = TL_TRY(Guard());
        // Bound services exist before the application; this one finds it later.
        return controller::NewWindow(host::NewOpenWindows([this] { return Shell(); }, pool, log), guard);
    });
}

Result<std::shared_ptr<controller::WindowOpener>> Container::Windows() {
    if (!windows_) windows_ = host::windowpool::NewPoolWindowOpener(TL_TRY(Pool()));
    return windows_;
}

Result<std::shared_ptr<controller::Settings>> Container::SettingsController() {
    return settings_.Get(trace_, "Settings", [this]() -> Result<std::shared_ptr<controller::Settings>> {
        auto cfg = TL_TRY(Config());
        TL_CHECK(Need(Session()));
        auto validator = TL_TRY(Validator());
        auto log = TL_TRY(Logger());
        Absent("NewWechatAutoPosRunner");
        Absent("updater.NewManager");
        Absent("reminder.New");
        auto sizes = TL_TRY(WindowSizes());
        auto windows = TL_TRY(Windows());
        // The desktop host's parts exist only once the application does; the
        // appliers find them then and answer "应用尚未就绪" before.
        auto autostart = host::NewAutostartApplier([this] { return Shell(); });
        auto menu = host::NewMenuShortcutApplier(
            [this]() -> std::shared_ptr<host::AppMenu> {
                auto app = app_.Value();
                return app ? app->Menu() : nullptr;
            },
            hotkeys_);
        auto desktop = std::make_shared<service::DesktopSettingsService>(cfg, log, autostart, sizes);
        auto shortcuts =
            std::make_shared<service::ShortcutSettingsService>(cfg, log, host::NewHotkeyApplier(hotkeys_), menu);
        auto business = std::make_shared<service::BusinessSettingsService>(
            cfg, log, wechatRunner_, updaterSchedule_, reminderWake_,
            // FIXME: the cash desk's own layout rule once the checkout screens exist.
            std::make_shared<service::StandardPosLayoutResolver>());
        return controller::NewSettings(TL_TRY(Guard()), validator, desktop, shortcuts, business, windows, events_);
    });
}

Result<std::shared_ptr<controller::NotificationActionRegistry>> Container::ActionRegistry() {
    return actions_.Get(trace_, "NotificationActionRegistry",
                        []() -> Result<std::shared_ptr<controller::NotificationActionRegistry>> {
                            return controller::NewNotificationActionRegistry();
                        });
}

Result<std::shared_ptr<controller::Notification>> Container::NotificationController() {
    return notification_.Get(trace_, "Notification", [this]() -> Result<std::shared_ptr<controller::Notification>> {
        auto notifications = TL_TRY(NotificationService());
        TL_CHECK(Need(Session()));
        auto windows = TL_TRY(Windows());
        auto registry = TL_TRY(ActionRegistry());
        auto validator = TL_TRY(Validator());
        return controller::NewNotification(notifications, TL_TRY(Guard()), windows, registry, validator, events_);
    });
}

Result<std::shared_ptr<controller::Distribution>> Container::DistributionController() {
    return distribution_.Get(trace_, "Distribution", [this]() -> Result<std::shared_ptr<controller::Distribution>> {
        return controller::NewDistribution(TL_TRY(Identity()));
    });
}

// The bound services in the controller module's order.
std::vector<controller::ServiceProvider> Container::Providers() {
    using controller::AbsentService;
    using controller::ProvideService;
    return {
        ProvideService<controller::Admin>("Admin", [this] { return AdminController(); }, controller::BindAdmin),
        ProvideService<controller::Store>("Store", [this] { return StoreController(); }, controller::BindStore),
        AbsentService("MemberLevel"), AbsentService("Member"), AbsentService("RechargePack"),
        AbsentService("Recharge"), AbsentService("Gift"), AbsentService("Points"),
        AbsentService("Withdrawal"), AbsentService("ConsumeItem"), AbsentService("ConsumeItemPicker"),
        AbsentService("MemberPicker"), AbsentService("EmployeePicker"), AbsentService("Bill"),
        AbsentService("TimesCard"), AbsentService("TimesCardTemplate"), AbsentService("TimedService"),
        AbsentService("TimedServiceTable"), AbsentService("TimedServiceTemplate"), AbsentService("Trade"),
        AbsentService("Dashboard"), AbsentService("BalanceStats"), AbsentService("CashStats"),
        AbsentService("Updater"), AbsentService("About"),
        ProvideService<controller::Settings>("Settings", [this] { return SettingsController(); },
                                             controller::BindSettings),
        AbsentService("Contact"), AbsentService("Speech"), AbsentService("Print"),
        AbsentService("Database"),
        ProvideService<controller::Window>("Window", [this] { return WindowController(); },
                                           controller::WindowService),
        ProvideService<controller::Notification>("Notification", [this] { return NotificationController(); },
                                                 controller::BindNotification),
        AbsentService("Connector"), AbsentService("MobileAccess"), AbsentService("EmployeeLevel"),
        AbsentService("Employee"), AbsentService("CommissionStats"), AbsentService("CommissionPreset"),
        ProvideService<controller::Distribution>("Distribution", [this] { return DistributionController(); },
                                                 controller::BindDistribution),
        AbsentService("WechatApp"),
    };
}

// Every bound service, built in the controller module's order and handed to
// the shell in no fixed order.
Result<std::vector<shell::BoundService>> Container::Services() {
    std::vector<shell::BoundService> out;
    for (const controller::ServiceProvider& p : Providers()) {
        if (!p.Present()) {
            Absent(p.name);
            continue;
        }
        out.push_back(TL_TRY(p.provide()));
    }
    std::mt19937 rng(opts_.shuffleSeed ? *opts_.shuffleSeed : std::random_device{}());
    std::shuffle(out.begin(), out.end(), rng);
    handedOver_.clear();
    for (const auto& s : out) handedOver_.push_back(s.Name());
    return out;
}

Result<std::shared_ptr<host::App>> Container::Application() {
    return app_.Get(trace_, "ui.App", [this]() -> Result<std::shared_ptr<host::App>> {
        host::AppDeps d;
        d.pages = opts_.pages ? opts_.pages : &embedded::kDesktopPages;
        d.log = TL_TRY(Logger());
        d.session = TL_TRY(Session());
        d.sizes = TL_TRY(WindowSizes());
        d.config = TL_TRY(Config());
        d.services = TL_TRY(Services());
        if (!opts_.backend) return Fail("没有可用的窗口外壳后端");
        d.backend = TL_TRY(Named("窗口外壳后端", opts_.backend()));
        d.args = opts_.args;
        d.timers = opts_.timers;
        d.presenter = Presenter();
        d.hotkeys = hotkeys_;
        d.openUpdater = [this] {
            auto st = openers_.update->OpenUpdateWindow();
            auto app = app_.Value();
            if (st || !app) return;
            platform::shell::MessageOptions m;
            m.title = "tellam";
            m.message = st.error().Text();
            (void)app->Shell().GetDialogs().Message(m);
        };
        d.singleInstance = opts_.singleInstance;
        d.instanceDir = opts_.instanceDir;
        d.instance = std::move(opts_.instance);
        d.handleSignals = opts_.handleSignals;
        auto app = TL_TRY(Named("ui.NewApp", host::NewApp(std::move(d))));
        events_->Attach(controller::ShellEmitter([this] { return Shell(); }));
        if (auto pool = pool_.Value()) pool->AttachApp(app->ShellPtr());
        return app;
    });
}

// --- start-up calls -------------------------------------------------------------

Status Container::BindSpeech() {
    // The voice speaker is made of the configuration and the logger.
    TL_CHECK(Need(Config()));
    TL_CHECK(Need(Logger()));
    Absent("speech.New");
    AbsentStop("voice speaker");
    return Ok();
}

Status Container::ApplyPhoneSettings() {
    TL_CHECK(Need(Config()));
    Absent("mobileweb.New");
    AbsentStop("phone web server");
    return Ok();
}

Status Container::BindPhoneRoutes() {
    // The phone API's services: the database is opened here, through the
    // admin repository.
    TL_CHECK(Need(AdminService()));
    Absent("NewDashboardService");
    TL_CHECK(Need(StoreService()));
    Absent("NewMemberService");
    Absent("pointrule.NewRegistry");
    Absent("NewRechargeService");
    Absent("NewRechargePackService");
    Absent("NewConsumeItemService");
    Absent("NewBillService");
    TL_CHECK(Need(Validator()));
    Absent("mobile.NewSessionStore");
    AbsentStop("phone sessions");
    Absent("mobile.NewTicketStore");
    Absent("mobile.BindRoutes");
    return Ok();
}

Status Container::BindConnector() {
    Absent("connector.New");
    AbsentStop("connector server");
    TL_CHECK(Need(Application()));
    Absent("NewConnectorReader");
    Absent("NewConnectorActions");
    return Ok();
}

Status Container::RegisterNotificationActionProviders() {
    auto registry = TL_TRY(ActionRegistry());
    auto updater = TL_TRY(updaterActions_.Get(trace_, "UpdaterNotificationActionProvider", [] {
        return Result<std::shared_ptr<const controller::UpdaterNotificationActionProvider>>(
            controller::NewUpdaterNotificationActionProvider());
    }));
    auto timesCard = TL_TRY(timesCardActions_.Get(trace_, "TimesCardNotificationActionProvider", [] {
        return Result<std::shared_ptr<const controller::TimesCardNotificationActionProvider>>(
            controller::NewTimesCardNotificationActionProvider());
    }));
    auto member = TL_TRY(memberActions_.Get(trace_, "MemberNotificationActionProvider", [] {
        return Result<std::shared_ptr<const controller::MemberNotificationActionProvider>>(
            controller::NewMemberNotificationActionProvider());
    }));
    controller::RegisterNotificationActionProviders(*registry, updater, timesCard, member);
    return Ok();
}

Status Container::RowMenu(std::string_view name) {
    Absent(std::string(name));
    return Ok();
}

Status Container::BindWechatAutoPos() {
    Absent("NewWechatAutoPosRunner");
    return Ok();
}

Status Container::BindDistribution() {
    // Never fails the start: the manager logs what it could not bind.
    auto identity = TL_TRY(Identity());
    identity->Bind();
    return Ok();
}

Status Container::SetUpdateNotifier() {
    Absent("updater.NewManager");
    return Ok();
}

Status Container::SetPreInstallBackup() {
    Absent("autobackup.New");
    return Ok();
}

Status Container::BindUpdater() {
    Absent("BindUpdater");
    return Ok();
}

Status Container::MigrateDatabase() {
    auto db = TL_TRY(Database());
    auto log = TL_TRY(Logger());
    if (auto st = model::Migrate(db, log); !st) return Fail(Error::Wrap("数据库迁移失败", st.error()));
    return Ok();
}

Status Container::BackfillConsumeItemPinyin() {
    Absent("NewConsumeItemService");
    return Ok();
}

Status Container::BackfillRechargePackPinyin() {
    Absent("NewRechargePackService");
    return Ok();
}

Status Container::RepairTimedServices() {
    Absent("NewTimedServiceService");
    return Ok();
}

Status Container::RegisterExpiringCardScanner() {
    Absent("NewTimesCardExpiringScanner");
    return Ok();
}

Status Container::BindReminder() {
    Absent("reminder.New");
    return Ok();
}

Status Container::BindAutoBackup() {
    Absent("autobackup.Bind");
    return Ok();
}

Status Container::ReconcileAutostart() {
    auto app = TL_TRY(Application());
    auto cfg = TL_TRY(Config());
    auto log = TL_TRY(Logger());
    host::ReconcileAutostart(app->Shell(), *cfg, *log);
    return Ok();
}

Status Container::CreateMainWindow() {
    auto app = TL_TRY(Application());
    auto sizes = TL_TRY(WindowSizes());
    return host::CreateWindow(*app, sizes);
}

Status Container::BuildSystemTray() {
    auto app = TL_TRY(Application());
    auto log = TL_TRY(Logger());
    host::BuildSystemTray(app->ShellPtr(), log, host::MainUICaller(*app));
    return Ok();
}

Status Container::WatchPopupWindows() {
    auto app = TL_TRY(Application());
    auto log = TL_TRY(Logger());
    host::WatchPopupWindows(app->ShellPtr(), log);
    return Ok();
}

Status Container::InitGlobalShortcuts() {
    auto app = TL_TRY(Application());
    auto session = TL_TRY(Session());
    auto cfg = TL_TRY(Config());
    auto log = TL_TRY(Logger());
    hotkeys_->Init(app->ShellPtr(), session, cfg, log, host::MainUICaller(*app));
    return Ok();
}

Status Container::BindWindowPool() {
    auto app = TL_TRY(Application());
    auto pool = TL_TRY(Pool());
    auto session = TL_TRY(Session());
    host::BindWindowPool(app.get(), pool, *session);
    return Ok();
}

}  // namespace tellam::app
