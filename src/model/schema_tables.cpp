/*
 * Gathers the table definitions of the listed records into one ordered list for building the
 * schema. Each entry is the address of what the record's static Table() returns; for Refund, Store
 * and TimedService that reads a layout made on first use, so the first call here builds those
 * layouts too. A record takes part only by being named: it needs both an include and an entry in
 * the list.
 */
#include "model/schema_tables.h"

#include "model/admin.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/bill_item_gift.h"
#include "model/bill_total.h"
#include "model/commission_preset.h"
#include "model/consume_item.h"
#include "model/employee.h"
#include "model/employee_level.h"
#include "model/gift_grant.h"
#include "model/ledger_total.h"
#include "model/member.h"
#include "model/member_level.h"
#include "model/notification.h"
#include "model/pending_order.h"
#include "model/point_record.h"
#include "model/recharge.h"
#include "model/recharge_pack.h"
#include "model/refund.h"
#include "model/store.h"
#include "model/timed_service.h"
#include "model/timed_service_interval.h"
#include "model/timed_service_table.h"
#include "model/timed_service_template.h"
#include "model/times_card.h"
#include "model/times_card_item.h"
#include "model/times_card_template.h"
#include "model/times_card_template_item.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_day_total.h"
#include "model/trade_employee.h"
#include "model/withdrawal.h"

namespace tellam::model {

// Callers share one list, filled on the first call and neither copied nor rebuilt afterwards.
const std::vector<const platform::sql::Table*>& SchemaTables() {
    // The pointers are borrowed. They stay valid because Table() returns a reference into a static
    // object; a Table() that built a fresh object on each call would leave a dangling entry.
    static const std::vector<const platform::sql::Table*> tables = {
        &Admin::Table(),
        &Store::Table(),
        &MemberLevel::Table(),
        &Member::Table(),
        &ConsumeItem::Table(),
        &RechargePack::Table(),
        &Bill::Table(),
        &BillItem::Table(),
        &Recharge::Table(),
        &GiftGrant::Table(),
        &BillItemGift::Table(),
        &Refund::Table(),
        &Withdrawal::Table(),
        &Trade::Table(),
        &TradeEmployee::Table(),
        &TradeCommission::Table(),
        &PointRecord::Table(),
        &TimesCard::Table(),
        &TimesCardItem::Table(),
        &TimesCardTemplate::Table(),
        &TimesCardTemplateItem::Table(),
        &TimedService::Table(),
        &TimedServiceInterval::Table(),
        &TimedServiceTable::Table(),
        &TimedServiceTemplate::Table(),
        &Notification::Table(),
        &PendingOrder::Table(),
        &EmployeeLevel::Table(),
        &Employee::Table(),
        &CommissionPreset::Table(),
        &LedgerTotal::Table(),
        &BillTotal::Table(),
        &TradeDayTotal::Table(),
    };
    return tables;
}

}  // namespace tellam::model
