// The pages' types of the till, the trades, the reports, the recharges, the
// items and the staff (controller::PageTypes).

#include "controller/page_types_parts.h"

#include "controller/bill/bill_records.h"
#include "controller/bill/bill_windows.h"
#include "controller/catalogue/consume_item_records.h"
#include "controller/recharge/recharge_pack_records.h"
#include "controller/report/commission_stats_records.h"
#include "controller/staff/commission_preset_records.h"
#include "controller/staff/staff_records.h"
#include "controller/trade/trade_commission_records.h"
#include "infra/validator/typescript.h"
#include "service/recharge/recharge_records.h"
#include "service/recharge/recharge_service.h"
#include "service/report/dashboard_records.h"
#include "service/report/stats_records.h"
#include "service/trade/trade_records.h"
#include "service/withdrawal/withdrawal_records.h"
#include "service/withdrawal/withdrawal_service.h"

namespace tellam::controller {

// Adds the records in the order of the calls, after the account types and before the service
// types. A record that is sent as an event appears in no method's signature, so it reaches the
// module through its line here and would be lost with it; a record that a bound method uses would
// still be added later, when the client is written.
void AddSalesTypes(infra::validator::TypeScriptTypes& ts) {
    // Bill
    ts.Answer<service::BillResponse>();
    ts.Answer<service::BillPricing>();
    ts.Answer<service::BillListResponse>();
    // The till hears it ("pos-times-card-checkout") as the program sends it.
    ts.Answer<PosTimesCardCheckout>();
    // An unqualified name such as the record above is found in tellam::controller, while service::
    // leads to tellam::service; both kinds stand side by side in this list.
    ts.Answer<service::PendingOrderResponse>();
    ts.Request<service::BillCalculateRequest>();
    ts.Request<service::BillCheckoutRequest>();
    ts.Request<service::TimesCardCheckoutRequest>();
    ts.Request<service::BillListRequest>();
    ts.Request<service::BillCancelRequest>();
    ts.Request<service::BillRefundRequest>();
    ts.Request<service::PendingOrderSaveRequest>();
    ts.Request<PendingOrderCancelRequest>();

    // Trade
    ts.Answer<service::TradeResponse>();
    ts.Answer<service::TradeListResponse>();
    ts.Request<service::TradeListRequest>();
    // Settings and preview are separate answers, and the two preview requests below, for a trade
    // and for the checkout, are separate types as well.
    ts.Answer<service::TradeCommissionSettingsResponse>();
    ts.Answer<service::TradeCommissionPreviewResponse>();
    ts.Request<service::TradeCommissionPreviewRequest>();
    ts.Request<service::CheckoutCommissionPreviewRequest>();
    ts.Request<CheckoutCommissionWindowRequest>();
    // CommissionPreset
    ts.Answer<service::CommissionPresetResponse>();
    ts.Request<service::CommissionPresetCreateRequest>();
    ts.Request<CommissionPresetUpdateRequest>();
    // Reports
    ts.Answer<service::DashboardSummaryResponse>();
    // Cash and balance have parallel sets: a summary and a member page, with one request for each.
    // The types are distinct, so a change to one set has to be repeated in the other if they are
    // to stay alike.
    ts.Answer<service::CashStatsSummaryResponse>();
    ts.Answer<service::CashStatsMemberPageResponse>();
    ts.Request<service::CashStatsRequest>();
    ts.Request<service::CashStatsMemberPageRequest>();
    ts.Answer<service::BalanceStatsSummaryResponse>();
    ts.Answer<service::BalanceStatsMemberPageResponse>();
    ts.Request<service::BalanceStatsRequest>();
    ts.Request<service::BalanceStatsMemberPageRequest>();
    ts.Answer<service::CommissionStatsSummary>();
    ts.Answer<service::CommissionPendingPage>();
    ts.Answer<service::CommissionEmployeeDetail>();
    ts.Answer<CommissionEmployeeImageExportResponse>();
    ts.Answer<CommissionExcelExportResponse>();
    // Seven requests follow five answers. That is no mismatch, because this list pairs nothing: a
    // method's argument and answer are joined in ServicesClient from the types it was bound with.
    ts.Request<service::CommissionStatsRequest>();
    ts.Request<service::CommissionPendingPageRequest>();
    ts.Request<service::CommissionEmployeeDetailRequest>();
    ts.Request<CommissionEmployeeDetailAllRequest>();
    ts.Request<CommissionEmployeeWindowRequest>();
    ts.Request<CommissionEmployeeImageExportRequest>();
    ts.Request<CommissionExcelExportRequest>();
    // Withdrawal
    ts.Answer<service::WithdrawalResponse>();
    ts.Answer<service::WithdrawalListResponse>();
    ts.Request<service::WithdrawalCreateRequest>();
    ts.Request<service::WithdrawalListQuery>();
    // Recharge
    ts.Answer<service::RechargeResponse>();
    ts.Answer<service::RechargeListResponse>();
    ts.Answer<service::RechargeCreateResponse>();
    ts.Request<service::RechargeCreateRequest>();
    ts.Request<service::RechargeListQuery>();
    ts.Request<service::RechargeCancelRequest>();

    // ConsumeItem and ConsumeItemPicker
    ts.Answer<ConsumeItemResponse>();
    ts.Answer<ConsumeItemListResponse>();
    ts.Request<ConsumeItemListRequest>();
    ts.Request<ConsumeItemCreateRequest>();
    ts.Request<ConsumeItemUpdateRequest>();
    ts.Request<ConsumeItemReorderRequest>();
    ts.Request<ConsumeItemSetEnabledRequest>();
    // OpenPickerWindow is a template that reads and trims `RequestID` and `Opener`, so a picker's
    // request must keep fields of these names to be opened through it.
    ts.Request<ConsumeItemPickerOpenRequest>();

    // RechargePack
    ts.Answer<model::RechargePack>();
    // The pack above is the model's own type, not a response made for the pages, so a change to
    // that model's fields can change what the pages compile against.
    ts.Answer<service::RechargePackListResponse>();
    ts.Request<service::RechargePackListQuery>();
    // Creating and updating use different types: this input comes from the service, the update
    // request below from the controller.
    ts.Request<service::RechargePackInput>();
    ts.Request<RechargePackUpdateRequest>();
    ts.Request<RechargePackReorderRequest>();
    ts.Request<RechargePackSetEnabledRequest>();

    // EmployeeLevel, Employee and EmployeePicker
    ts.Answer<service::EmployeeLevelResponse>();
    ts.Answer<service::EmployeeResponse>();
    ts.Answer<service::EmployeeListResponse>();
    ts.Request<service::EmployeeLevelCreateRequest>();
    ts.Request<EmployeeLevelUpdateRequest>();
    ts.Request<service::EmployeeListRequest>();
    ts.Request<service::EmployeeCreateRequest>();
    ts.Request<EmployeeUpdateRequest>();
    ts.Request<EmployeeUpdateStatusRequest>();
    // As with the item picker, `RequestID` and `Opener` are what OpenPickerWindow needs from this
    // request.
    ts.Request<EmployeePickerOpenRequest>();
}

}  // namespace tellam::controller
