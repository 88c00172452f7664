/*
 * Lists the services that pages can call by running each bind function with a null controller.
 * What comes back describes the services without any controller, database or session having been
 * built here. Each bind function named here must therefore cope with a null pointer while binding.
 * The result is for reading what exists, since no controller stands behind the entries.
 */
#include "controller/page_services.h"

#include "controller/about/about.h"
#include "controller/admin/admin.h"
#include "controller/bill/bill_controller.h"
#include "controller/catalogue/consume_item_controller.h"
#include "controller/catalogue/consume_item_picker_controller.h"
#include "controller/connector/connector_controller.h"
#include "controller/database/database_controller.h"
#include "controller/distribution/distribution.h"
#include "controller/gift/gift_controller.h"
#include "controller/member/member_controller.h"
#include "controller/member/member_level.h"
#include "controller/member/member_picker.h"
#include "controller/mobile/mobile_access.h"
#include "controller/notification/notification.h"
#include "controller/points/points_controller.h"
#include "controller/print/print_controller.h"
#include "controller/recharge/recharge_controller.h"
#include "controller/recharge/recharge_pack_controller.h"
#include "controller/report/commission_stats_controller.h"
#include "controller/report/report_controllers.h"
#include "controller/settings/settings.h"
#include "controller/speech/speech_controller.h"
#include "controller/staff/commission_preset_controller.h"
#include "controller/staff/employee_controller.h"
#include "controller/staff/employee_level_controller.h"
#include "controller/staff/employee_picker_controller.h"
#include "controller/store/store.h"
#include "controller/timed/timed_service_controller.h"
#include "controller/timed/timed_service_table_controller.h"
#include "controller/timed/timed_service_template_controller.h"
#include "controller/timescard/times_card_controller.h"
#include "controller/timescard/times_card_template_controller.h"
#include "controller/trade/trade_controller.h"
#include "controller/updater/updater.h"
#include "controller/wechat/wechat_app.h"
#include "controller/window/window.h"
#include "controller/withdrawal/withdrawal_controller.h"

namespace tellam::controller {

// Builds a new vector on each call and keeps no state between calls, so a caller may change its
// own copy freely.
std::vector<platform::shell::BoundService> PageServices() {
    // In the order of the program's table.
    std::vector<platform::shell::BoundService> out;
    // A bind function may store the null pointer but must not dereference it. A new service needs
    // its line at the matching place in the sequence, because the position in the vector is the
    // position in the table.
    out.push_back(BindAdmin(nullptr));
    out.push_back(BindStore(nullptr));
    out.push_back(BindMemberLevel(nullptr));
    out.push_back(BindMember(nullptr));
    out.push_back(BindRechargePack(nullptr));
    out.push_back(BindRecharge(nullptr));
    out.push_back(BindGift(nullptr));
    out.push_back(BindPoints(nullptr));
    out.push_back(BindWithdrawal(nullptr));
    out.push_back(BindConsumeItem(nullptr));
    out.push_back(BindConsumeItemPicker(nullptr));
    out.push_back(BindMemberPicker(nullptr));
    out.push_back(BindEmployeePicker(nullptr));
    out.push_back(BindBill(nullptr));
    out.push_back(BindTimesCard(nullptr));
    out.push_back(BindTimesCardTemplate(nullptr));
    out.push_back(BindTimedService(nullptr));
    out.push_back(BindTimedServiceTable(nullptr));
    out.push_back(BindTimedServiceTemplate(nullptr));
    out.push_back(BindTrade(nullptr));
    out.push_back(BindDashboard(nullptr));
    out.push_back(BindBalanceStats(nullptr));
    out.push_back(BindCashStats(nullptr));
    out.push_back(BindUpdater(nullptr));
    out.push_back(BindAbout(nullptr));
    out.push_back(BindSettings(nullptr));
    out.push_back(BindContact(nullptr));
    out.push_back(BindSpeech(nullptr));
    out.push_back(BindPrint(nullptr));
    out.push_back(BindDatabase(nullptr));
    // Named differently from its neighbours but used the same way: it takes a null pointer and
    // gives one entry.
    out.push_back(WindowService(nullptr));
    // BindNotification shows the pattern: it passes the pointer on with nine method names and
    // reads nothing through it.
    out.push_back(BindNotification(nullptr));
    out.push_back(BindConnector(nullptr));
    out.push_back(BindMobileAccess(nullptr));
    out.push_back(BindEmployeeLevel(nullptr));
    out.push_back(BindEmployee(nullptr));
    out.push_back(BindCommissionStats(nullptr));
    out.push_back(BindCommissionPreset(nullptr));
    out.push_back(BindDistribution(nullptr));
    // The last of 40 entries, one for each call above and this one.
    out.push_back(BindWechatApp(nullptr));
    return out;
}

}  // namespace tellam::controller
