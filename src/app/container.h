#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/absent_appliers.h"
#include "app/stop_list.h"
#include "app/trace.h"
#include "base/error.h"
#include "controller/admin/admin.h"
#include "controller/distribution/distribution.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/notification/notification.h"
#include "controller/notification/notification_actions.h"
#include "controller/openers.h"
#include "controller/provide.h"
#include "controller/settings/settings.h"
#include "controller/shell_link.h"
#include "controller/store/store.h"
#include "controller/window/window.h"
#include "controller/window/window_opener.h"
#include "infra/config/config.h"
#include "infra/distribution/manager.h"
#include "host/foreground/presenter.h"
#include "infra/logger/logger.h"
#include "infra/session/manager.h"
#include "host/app.h"
#include "host/hotkeys.h"
#include "infra/validator/validator.h"
#include "host/windowpool/pool_opener.h"
#include "host/windowsize/manager.h"
#include "platform/shell/backend.h"
#include "platform/shell/embedded_files.h"
#include "platform/sql/db.h"
#include "repository/admin/admin_repository.h"
#include "repository/notification/notification_repository.h"
#include "repository/store/store_repository.h"
#include "service/admin/admin_service.h"
#include "service/notification/notification_service.h"
#include "service/store/store_service.h"

namespace tellam::app {

struct Options {
    std::vector<std::string> args;  // the command line after the program path
    // Makes the window shell's backend when the application is first needed.
    std::function<Result<std::unique_ptr<platform::shell::Backend>>()> backend;
    std::function<std::shared_ptr<host::foreground::Presenter>()> presenter;  // empty: none
    const platform::shell::EmbeddedBundle* pages = nullptr;  // null: the bundle built into the program
    // The order in which the bound services reach the shell changes from
    // start to start; tests fix it with a seed.
    std::optional<std::uint32_t> shuffleSeed;
    std::shared_ptr<host::windowpool::Timers> timers;  // null: real timers
    bool singleInstance = true;
    std::filesystem::path instanceDir;  // empty: the runtime folder
    // Claimed by Main before the build; null: the shell claims when it runs.
    std::shared_ptr<platform::shell::SingleInstance> instance;
    bool handleSignals = true;
    // Test aid: called (on a shell thread) once the application runs.
    std::function<void(host::App&)> onStarted;
};

// A component made on first need and shared by everyone who asks for it.
template <class T>
class Lazy {
public:
    template <class F>
    Result<std::shared_ptr<T>> Get(Trace& trace, std::string_view name, F&& make) {
        if (value_) return value_;
        std::shared_ptr<T> made = TL_TRY(make());
        value_ = std::move(made);
        trace.Add(fmt::format("build {}", name));
        return value_;
    }
    const std::shared_ptr<T>& Value() const { return value_; }

private:
    std::shared_ptr<T> value_;
};

// The program's components, each built once when a start-up call or another
// component first needs it, the start-up calls in their fixed order, and the
// stop steps the components register. One per run.
//
// Parts of the program that are not in this build keep their place: a
// component or call of theirs is recorded as absent where it would run, and
// the start-up log names them all once.
class Container {
public:
    explicit Container(Options opts);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Runs the start-up calls in order; the first failure stops the build
    // and is returned naming the component or call that failed.
    [[nodiscard]] Status Build();
    // Runs the stop steps (once), the last registered first.
    void Stop();

    // Taken out after the build; null when the build failed before making them.
    std::shared_ptr<host::App> App() const { return app_.Value(); }
    std::shared_ptr<infra::logger::Logger> Log() const { return log_.Value(); }

    std::vector<std::string> TraceEntries() const { return trace_.Entries(); }
    // The bound services in the order they were handed to the shell.
    const std::vector<std::string>& HandedOver() const { return handedOver_; }
    // Everything the build found absent from this build, in order.
    const std::vector<std::string>& Absent() const { return absent_; }

    // --- components ------------------------------------------------------
    [[nodiscard]] Result<std::shared_ptr<infra::config::Config>> Config();
    [[nodiscard]] Result<std::shared_ptr<infra::logger::Logger>> Logger();
    [[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> Database();
    [[nodiscard]] Result<std::shared_ptr<const infra::validator::Validator>> Validator();
    [[nodiscard]] Result<std::shared_ptr<infra::session::Manager>> Session();
    [[nodiscard]] Result<std::shared_ptr<host::windowsize::Manager>> WindowSizes();
    [[nodiscard]] Result<std::shared_ptr<repository::AdminRepository>> AdminRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::StoreRepository>> StoreRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::NotificationRepository>> NotificationRepository();
    [[nodiscard]] Result<std::shared_ptr<service::AdminService>> AdminService();
    [[nodiscard]] Result<std::shared_ptr<service::StoreService>> StoreService();
    [[nodiscard]] Result<std::shared_ptr<service::NotificationService>> NotificationService();
    [[nodiscard]] Result<std::shared_ptr<infra::distribution::Manager>> Identity();
    [[nodiscard]] Result<std::shared_ptr<controller::Admin>> AdminController();
    [[nodiscard]] Result<std::shared_ptr<controller::Store>> StoreController();
    [[nodiscard]] Result<std::shared_ptr<host::windowpool::Pool>> Pool();
    [[nodiscard]] Result<std::shared_ptr<controller::Window>> WindowController();
    [[nodiscard]] Result<std::shared_ptr<controller::Settings>> SettingsController();
    [[nodiscard]] Result<std::shared_ptr<controller::NotificationActionRegistry>> ActionRegistry();
    [[nodiscard]] Result<std::shared_ptr<controller::Notification>> NotificationController();
    [[nodiscard]] Result<std::shared_ptr<controller::Distribution>> DistributionController();
    [[nodiscard]] Result<std::shared_ptr<host::App>> Application();

private:
    struct Call;
    static const std::vector<Call>& Calls();

    // A part of the program that this build lacks, at the place it would be made.
    void Absent(std::string what);
    // The stop step an absent component would have registered.
    void AbsentStop(std::string name);
    [[nodiscard]] Result<std::shared_ptr<controller::Guard>> Guard();
    [[nodiscard]] Result<std::vector<platform::shell::BoundService>> Services();
    std::vector<controller::ServiceProvider> Providers();
    std::shared_ptr<host::foreground::Presenter> Presenter();
    std::shared_ptr<platform::shell::App> Shell() const;
    // The popup window pool as the store administration's openers use it.
    [[nodiscard]] Result<std::shared_ptr<controller::WindowOpener>> Windows();

    // The start-up calls, in their order.
    [[nodiscard]] Status BindSpeech();
    [[nodiscard]] Status ApplyPhoneSettings();
    [[nodiscard]] Status BindPhoneRoutes();
    [[nodiscard]] Status BindConnector();
    [[nodiscard]] Status RegisterNotificationActionProviders();
    [[nodiscard]] Status RowMenu(std::string_view name);
    [[nodiscard]] Status RegisterBillRowContextMenu() { return RowMenu("bill-row-menu"); }
    [[nodiscard]] Status RegisterMemberRowContextMenu() { return RowMenu("member-row-menu"); }
    [[nodiscard]] Status RegisterRechargeRowContextMenu() { return RowMenu("recharge-row-menu"); }
    [[nodiscard]] Status RegisterTimesCardRowContextMenu() { return RowMenu("times-card-row-menu"); }
    [[nodiscard]] Status BindWechatAutoPos();
    [[nodiscard]] Status BindDistribution();
    [[nodiscard]] Status SetUpdateNotifier();
    [[nodiscard]] Status SetPreInstallBackup();
    [[nodiscard]] Status BindUpdater();
    [[nodiscard]] Status MigrateDatabase();
    [[nodiscard]] Status BackfillConsumeItemPinyin();
    [[nodiscard]] Status BackfillRechargePackPinyin();
    [[nodiscard]] Status RepairTimedServices();
    [[nodiscard]] Status RegisterExpiringCardScanner();
    [[nodiscard]] Status BindReminder();
    [[nodiscard]] Status BindAutoBackup();
    [[nodiscard]] Status ReconcileAutostart();
    [[nodiscard]] Status CreateMainWindow();
    [[nodiscard]] Status BuildSystemTray();
    [[nodiscard]] Status WatchPopupWindows();
    [[nodiscard]] Status InitGlobalShortcuts();
    [[nodiscard]] Status BindWindowPool();

    Options opts_;
    Trace trace_;
    StopList stops_;
    bool stopped_ = false;
    std::vector<std::string> absent_;
    std::vector<std::string> handedOver_;

    Lazy<infra::config::Config> config_;
    Lazy<infra::logger::Logger> log_;
    Lazy<platform::sql::DB> db_;
    Lazy<const infra::validator::Validator> validator_;
    Lazy<infra::session::Manager> session_;
    Lazy<host::windowsize::Manager> sizes_;
    Lazy<repository::AdminRepository> adminRepo_;
    Lazy<repository::StoreRepository> storeRepo_;
    Lazy<repository::NotificationRepository> notificationRepo_;
    Lazy<service::AdminService> adminService_;
    Lazy<service::StoreService> storeService_;
    Lazy<service::NotificationService> notificationService_;
    Lazy<infra::distribution::Manager> identity_;
    Lazy<controller::Admin> admin_;
    Lazy<controller::Store> store_;
    Lazy<host::windowpool::Pool> pool_;
    Lazy<controller::Window> window_;
    Lazy<controller::Settings> settings_;
    Lazy<controller::NotificationActionRegistry> actions_;
    Lazy<controller::Notification> notification_;
    Lazy<controller::Distribution> distribution_;
    Lazy<const controller::UpdaterNotificationActionProvider> updaterActions_;
    Lazy<const controller::TimesCardNotificationActionProvider> timesCardActions_;
    Lazy<const controller::MemberNotificationActionProvider> memberActions_;
    Lazy<host::App> app_;

    // Glue the controllers share: their way out to the windows and the file
    // dialogs, both attached to the application once it exists.
    std::shared_ptr<controller::Events> events_;
    std::shared_ptr<controller::ShellFileDialogs> dialogs_;
    std::shared_ptr<controller::Guard> guard_;
    std::shared_ptr<host::GlobalHotkeys> hotkeys_;
    std::shared_ptr<controller::WindowOpener> windows_;
    // Stand-ins for what settings saves apply to in parts not in this build.
    std::shared_ptr<AbsentWechatAutoPosRunner> wechatRunner_;
    std::shared_ptr<AbsentUpdaterSchedule> updaterSchedule_;
    std::shared_ptr<AbsentReminderWake> reminderWake_;
    controller::Openers openers_;
    bool presenterMade_ = false;
    std::shared_ptr<host::foreground::Presenter> presenter_;
};

}  // namespace tellam::app
