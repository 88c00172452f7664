// The order of the program's start, in one place: the start-up calls and the
// bound services, each naming the area that does the work. The components
// themselves live in their area's `wire_<area>.{h,cpp}`; the stop steps run
// in the reverse order in which these calls register them.
//
// Adding an area: write `wire_<area>.{h,cpp}` with one class derived from
// AreaBase, made from the Container and holding the area's components as
// `Lazy` members (other areas are reached through `Container::Area<A>()`).
// Then, here only, let its start-up calls take their slot in the table,
// replacing the stand-in that records them as absent (number and name stay),
// and put its bound services in their place in BoundServices(), replacing
// their AbsentService entries. The trace a full build leaves is checked by
// container_test.cpp.
//
// The area headers declare the components they hand out and include none of
// their headers, so that this table, and the areas that reach one another,
// do not compile the header of every component of the program.
#include "app/startup_table.h"

#include <string>
#include <utility>

#include "app/wire_admin.h"
#include "app/wire_backup.h"
#include "app/wire_bills.h"
#include "app/wire_catalogue.h"
#include "app/wire_connector.h"
#include "app/wire_core.h"
#include "app/wire_distribution.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_mobile.h"
#include "app/wire_notification.h"
#include "app/wire_points.h"
#include "app/wire_print.h"
#include "app/wire_reminder.h"
#include "app/wire_reports.h"
#include "app/wire_settings.h"
#include "app/wire_speech.h"
#include "app/wire_stored_value.h"
#include "app/wire_wechat.h"
#include "app/wire_staff.h"
#include "app/wire_timed.h"
#include "app/wire_timed_tables.h"
#include "app/wire_updater.h"
#include "app/wire_times_cards.h"
#include "app/wire_window.h"
#include "infra/updater/manager.h"

namespace tellam::app {

const std::vector<StartupCall>& StartupCalls() {
    static const std::vector<StartupCall> calls = {
        {0, "PrepareLoginWindow", [](Container& c) { return c.Area<HostArea>().PrepareLoginWindow(); }},
        {1, "speech.Bind", [](Container& c) { return c.Area<SpeechArea>().Bind(); }},
        {2, "mobileweb.Apply", [](Container& c) { return c.Area<MobileArea>().ApplySettings(); }},
        {3, "mobile.BindRoutes", [](Container& c) { return c.Area<MobileArea>().BindRoutes(); }},
        {4, "BindConnector", [](Container& c) { return c.Area<ConnectorArea>().Bind(); }},
        {5, "RegisterNotificationActionProviders",
         [](Container& c) { return c.Area<NotificationArea>().RegisterActionProviders(); }},
        {6, "RegisterBillRowContextMenu",
         [](Container& c) { return c.Area<BillsArea>().RegisterBillRowContextMenu(); }},
        {7, "RegisterMemberRowContextMenu",
         [](Container& c) { return c.Area<MembersArea>().RegisterMemberRowContextMenu(); }},
        {8, "RegisterRechargeRowContextMenu",
         [](Container& c) { return c.Area<StoredValueArea>().RegisterRechargeRowContextMenu(); }},
        {9, "RegisterTimesCardRowContextMenu",
         [](Container& c) { return c.Area<TimesCardsArea>().RegisterTimesCardRowContextMenu(); }},
        {10, "BindWechatAutoPos", [](Container& c) { return c.Area<WechatArea>().BindAutoPos(); }},
        {11, "distribution.Bind", [](Container& c) { return c.Area<DistributionArea>().Bind(); }},
        {12, "SetUpdateNotifier", [](Container& c) { return c.Area<UpdaterArea>().SetUpdateNotifier(); }},
        {13, "SetPreInstallBackup",
         [](Container& c) -> Status {
             auto backup = TL_TRY(c.Area<BackupArea>().PreInstallBackup());
             auto updater = TL_TRY(c.Area<UpdaterArea>().Manager());
             // The backup before an upgrade runs to its end whatever happens:
             // a half-written copy would be no backup.
             updater->SetPreInstallBackup([backup] { return backup(std::stop_token{}); });
             return Ok();
         }},
        {14, "BindUpdater", [](Container& c) { return c.Area<UpdaterArea>().BindUpdater(); }},
        {15, "database.Migrate", [](Container& c) { return c.Area<CoreArea>().MigrateDatabase(); }},
        {16, "ConsumeItemService.BackfillPinyin",
         [](Container& c) { return c.Area<CatalogueArea>().BackfillPinyin(); }},
        {17, "RechargePackService.BackfillPinyin",
         [](Container& c) { return c.Area<StoredValueArea>().BackfillRechargePackPinyin(); }},
        {18, "RecoverAll", [](Container& c) { return c.Area<TimedArea>().RecoverAll(); }},
        {19, "reminder.Register", [](Container& c) { return c.Area<ReminderArea>().Register(); }},
        {20, "reminder.Bind", [](Container& c) { return c.Area<ReminderArea>().Bind(); }},
        {21, "autobackup.Bind", [](Container& c) { return c.Area<BackupArea>().Bind(); }},
        {22, "ReconcileAutostart", [](Container& c) { return c.Area<HostArea>().ReconcileAutostart(); }},
        {23, "CreateWindow", [](Container& c) { return c.Area<HostArea>().CreateMainWindow(); }},
        {24, "BuildSystemTray", [](Container& c) { return c.Area<HostArea>().BuildSystemTray(); }},
        {25, "WatchPopupWindows", [](Container& c) { return c.Area<HostArea>().WatchPopupWindows(); }},
        {26, "InitGlobalShortcuts", [](Container& c) { return c.Area<HostArea>().InitGlobalShortcuts(); }},
        {27, "BindWindowPool", [](Container& c) { return c.Area<WindowArea>().BindWindowPool(); }},
    };
    return calls;
}

std::vector<controller::ServiceProvider> BoundServices(Container& c) {
    using controller::AbsentService;
    return {
        c.Area<AdminArea>().AdminProvider(),
        c.Area<AdminArea>().StoreProvider(),
        c.Area<MembersArea>().MemberLevelProvider(),
        c.Area<MembersArea>().MemberProvider(),
        c.Area<StoredValueArea>().RechargePackProvider(),
        c.Area<StoredValueArea>().RechargeProvider(),
        c.Area<BillsArea>().GiftProvider(),
        c.Area<PointsArea>().PointsProvider(),
        c.Area<StoredValueArea>().WithdrawalProvider(),
        c.Area<CatalogueArea>().ConsumeItemProvider(),
        c.Area<CatalogueArea>().ConsumeItemPickerProvider(),
        c.Area<MembersArea>().MemberPickerProvider(),
        c.Area<StaffArea>().EmployeePickerProvider(),
        c.Area<BillsArea>().BillProvider(),
        c.Area<TimesCardsArea>().CardProvider(),
        c.Area<TimesCardsArea>().TemplateProvider(),
        c.Area<TimedArea>().Provider(),
        c.Area<TimedTablesArea>().TableProvider(),
        c.Area<TimedTablesArea>().TemplateProvider(),
        c.Area<BillsArea>().TradeProvider(),
        c.Area<ReportsArea>().DashboardProvider(),
        c.Area<ReportsArea>().BalanceStatsProvider(),
        c.Area<ReportsArea>().CashStatsProvider(),
        c.Area<UpdaterArea>().UpdaterProvider(),
        c.Area<UpdaterArea>().AboutProvider(),
        c.Area<SettingsArea>().SettingsProvider(),
        c.Area<UpdaterArea>().ContactProvider(),
        c.Area<SpeechArea>().SpeechProvider(),
        c.Area<PrintArea>().PrintProvider(),
        c.Area<BackupArea>().DatabaseProvider(),
        c.Area<WindowArea>().WindowProvider(),
        c.Area<NotificationArea>().NotificationProvider(),
        c.Area<ConnectorArea>().ConnectorProvider(),
        c.Area<MobileArea>().MobileAccessProvider(),
        c.Area<StaffArea>().EmployeeLevelProvider(),
        c.Area<StaffArea>().EmployeeProvider(),
        c.Area<ReportsArea>().CommissionStatsProvider(),
        c.Area<StaffArea>().CommissionPresetProvider(),
        c.Area<DistributionArea>().DistributionProvider(),
        c.Area<WechatArea>().WechatAppProvider(),
    };
}

}  // namespace tellam::app
