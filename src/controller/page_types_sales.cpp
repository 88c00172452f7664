// The pages' types of the till, the trades, the reports, the recharges, the
// items and the staff (controller::PageTypes).

#include "controller/page_types_parts.h"

#include "controller/bill/bill_records.h"
#include "controller/bill/bill_windows.h"
#include "controller/catalogue/consume_item_records.h"
#include "controller/recharge/recharge_pack_records.h"
#include "controller/recharge/recharge_records.h"
#include "controller/report/commission_stats_records.h"
#include "controller/report/dashboard_records.h"
#include "controller/report/stats_records.h"
#include "controller/staff/commission_preset_records.h"
#include "controller/staff/staff_records.h"
#include "controller/trade/trade_commission_records.h"
#include "controller/trade/trade_records.h"
#include "controller/withdrawal/withdrawal_records.h"
#include "infra/validator/typescript.h"
#include "service/recharge/recharge_records.h"
#include "service/recharge/recharge_service.h"
#include "service/withdrawal/withdrawal_records.h"
#include "service/withdrawal/withdrawal_service.h"

namespace tellam::controller {

void AddSalesTypes(infra::validator::TypeScriptTypes& ts) {
    // Bill
    ts.Answer<BillResponse>();
    ts.Answer<BillCalculateResponse>();
    ts.Answer<BillListResponse>();
    // The till hears it ("pos-times-card-checkout") as the program sends it.
    ts.Answer<PosTimesCardCheckout>();
    ts.Answer<PendingOrderResponse>();
    ts.Request<BillCalculateRequest>();
    ts.Request<BillCheckoutRequest>();
    ts.Request<TimesCardCheckoutRequest>();
    ts.Request<BillListRequest>();
    ts.Request<BillCancelRequest>();
    ts.Request<BillRefundRequest>();
    ts.Request<PendingOrderSaveRequest>();
    ts.Request<PendingOrderCancelRequest>();

    // Trade
    ts.Answer<TradeResponse>();
    ts.Answer<TradeListResponse>();
    ts.Request<TradeListRequest>();
    ts.Answer<TradeCommissionSettingsResponse>();
    ts.Answer<TradeCommissionPreviewResponse>();
    ts.Request<TradeCommissionPreviewRequest>();
    ts.Request<CheckoutCommissionPreviewRequest>();
    ts.Request<CheckoutCommissionWindowRequest>();
    // CommissionPreset
    ts.Answer<CommissionPresetResponse>();
    ts.Request<CommissionPresetCreateRequest>();
    ts.Request<CommissionPresetUpdateRequest>();
    // Reports
    ts.Answer<DashboardSummaryResponse>();
    ts.Answer<CashStatsSummaryResponse>();
    ts.Answer<CashStatsMemberPageResponse>();
    ts.Request<CashStatsRequest>();
    ts.Request<CashStatsMemberPageRequest>();
    ts.Answer<BalanceStatsSummaryResponse>();
    ts.Answer<BalanceStatsMemberPageResponse>();
    ts.Request<BalanceStatsRequest>();
    ts.Request<BalanceStatsMemberPageRequest>();
    ts.Answer<CommissionStatsSummaryResponse>();
    ts.Answer<CommissionPendingPageResponse>();
    ts.Answer<CommissionEmployeeDetailResponse>();
    ts.Answer<CommissionEmployeeImageExportResponse>();
    ts.Answer<CommissionExcelExportResponse>();
    ts.Request<CommissionStatsRequest>();
    ts.Request<CommissionPendingPageRequest>();
    ts.Request<CommissionEmployeeDetailRequest>();
    ts.Request<CommissionEmployeeDetailAllRequest>();
    ts.Request<CommissionEmployeeWindowRequest>();
    ts.Request<CommissionEmployeeImageExportRequest>();
    ts.Request<CommissionExcelExportRequest>();
    // Withdrawal
    ts.Answer<service::WithdrawalResponse>();
    ts.Answer<service::WithdrawalListResponse>();
    ts.Request<WithdrawalCreateRequest>();
    ts.Request<service::WithdrawalListQuery>();
    // Recharge
    ts.Answer<service::RechargeResponse>();
    ts.Answer<service::RechargeListResponse>();
    ts.Answer<service::RechargeCreateResponse>();
    ts.Request<RechargeCreateRequest>();
    ts.Request<service::RechargeListQuery>();
    ts.Request<RechargeCancelRequest>();

    // ConsumeItem and ConsumeItemPicker
    ts.Answer<ConsumeItemResponse>();
    ts.Answer<ConsumeItemListResponse>();
    ts.Request<ConsumeItemListRequest>();
    ts.Request<ConsumeItemCreateRequest>();
    ts.Request<ConsumeItemUpdateRequest>();
    ts.Request<ConsumeItemReorderRequest>();
    ts.Request<ConsumeItemSetEnabledRequest>();
    ts.Request<ConsumeItemPickerOpenRequest>();

    // RechargePack
    ts.Answer<model::RechargePack>();
    ts.Answer<service::RechargePackListResponse>();
    ts.Request<service::RechargePackListQuery>();
    ts.Request<service::RechargePackInput>();
    ts.Request<RechargePackUpdateRequest>();
    ts.Request<RechargePackReorderRequest>();
    ts.Request<RechargePackSetEnabledRequest>();

    // EmployeeLevel, Employee and EmployeePicker
    ts.Answer<EmployeeLevelResponse>();
    ts.Answer<EmployeeResponse>();
    ts.Answer<EmployeeListResponse>();
    ts.Request<EmployeeLevelCreateRequest>();
    ts.Request<EmployeeLevelUpdateRequest>();
    ts.Request<EmployeeListRequest>();
    ts.Request<EmployeeCreateRequest>();
    ts.Request<EmployeeUpdateRequest>();
    ts.Request<EmployeeUpdateStatusRequest>();
    ts.Request<EmployeePickerOpenRequest>();
}

}  // namespace tellam::controller
