#include "controller/page_types.h"

#include <any>
#include <stdexcept>
#include <string>

#include "controller/binding.h"
#include "controller/page_services.h"

#include "controller/admin/admin_records.h"
#include "controller/bill/bill_records.h"
#include "controller/bill/bill_windows.h"
#include "controller/catalogue/consume_item_records.h"
#include "controller/about/about_records.h"
#include "controller/database/database_records.h"
#include "controller/distribution/distribution_records.h"
#include "controller/gift/gift_records.h"
#include "controller/member/member_level_records.h"
#include "controller/member/member_picker_records.h"
#include "controller/member/member_records.h"
#include "controller/mobile/mobile_access.h"
#include "controller/member/member_workbook_records.h"
#include "controller/notification/notification_records.h"
#include "controller/points/points_records.h"
#include "controller/print/print_records.h"
#include "controller/recharge/recharge_pack_records.h"
#include "controller/recharge/recharge_records.h"
#include "controller/report/commission_stats_records.h"
#include "controller/report/dashboard_records.h"
#include "controller/report/stats_records.h"
#include "controller/speech/speech_records.h"
#include "controller/staff/commission_preset_records.h"
#include "controller/staff/staff_records.h"
#include "controller/store/store_records.h"
#include "controller/timed/timed_service_records.h"
#include "controller/timed/timed_tables_records.h"
#include "controller/timescard/times_card_records.h"
#include "controller/timescard/times_card_template_records.h"
#include "controller/trade/trade_commission_records.h"
#include "controller/trade/trade_records.h"
#include "controller/wechat/wechat_records.h"
#include "controller/window/window_records.h"
#include "controller/withdrawal/withdrawal_records.h"
#include "infra/updater/state.h"
#include "infra/validator/typescript.h"
#include "model/enums.h"
#include "service/settings/settings_records.h"

namespace tellam::controller {

namespace {

// The bound services as the pages' client sees them, one member of the
// interface per service and one signature per method:
//   export interface BoundServices {
//     Member: {
//       Get(arg: number): MemberInfoResponse;
//       DownloadImportTemplate(): MemberFileResult;
//     };
//   }
// lib/bridge.ts types `call` by it.
std::string ServicesClient(infra::validator::TypeScriptTypes& ts) {
    std::string out =
        "// The bound services the program registers, with each method's argument (none, or one) and answer.\n"
        "export interface BoundServices {\n";
    for (const platform::shell::BoundService& svc : PageServices()) {
        out += "  " + svc.Name() + ": {\n";
        for (const platform::shell::Method& m : svc.Methods()) {
            const std::string qualified = svc.Name() + "." + m.name;
            const auto* types = std::any_cast<MethodTypes>(&m.types);
            if (types == nullptr || types->answer == nullptr)
                throw std::logic_error(qualified + " is bound without its types");
            try {
                const std::string argument = types->argument ? "arg: " + types->argument(ts) : "";
                out += "    " + m.name + "(" + argument + "): " + types->answer(ts) + ";\n";
            } catch (const std::logic_error& e) {
                throw std::logic_error(qualified + ": " + e.what());
            }
        }
        out += "  };\n";
    }
    out += "}\n";
    return out;
}

}  // namespace

std::string PageTypes() {
    infra::validator::TypeScriptTypes ts;
    ts.Enum<model::Role>("Role");
    ts.Enum<model::AdminStatus>("AdminStatus");
    ts.Enum<model::AdminStatusFilter>("AdminStatusFilter");
    ts.Enum<model::NotificationType>("NotificationType");
    ts.Enum<model::NotificationTargetType>("NotificationTargetType");
    ts.Enum<model::NotificationActionKey>("NotificationActionKey");
    ts.Enum<model::CheckoutShortcut>("CheckoutShortcut");
    ts.Enum<model::UILayoutMode>("UILayoutMode");
    ts.Enum<model::WechatOpenTarget>("WechatOpenTarget");
    ts.Enum<model::PosLayout>("PosLayout");
    ts.Enum<model::PointType>("PointType");

    // Admin
    ts.Answer<LoginBootstrapResponse>();
    ts.Answer<AdminSuggestUsernamesResponse>();
    ts.Answer<AdminLoginResponse>();
    ts.Answer<AdminInfoResponse>();
    ts.Answer<AdminListResponse>();
    ts.Answer<MobileTicketResponse>();
    // MobileAccess and the phone pages
    ts.Answer<MobileSettings>();
    ts.Answer<QRCodeResponse>();
    ts.Request<SaveMobileSettingsRequest>();
    ts.Answer<MobileAuthResponse>();
    ts.Answer<MobileMeResponse>();
    ts.Request<MobileLoginRequest>();
    ts.Request<MobileTicketRequest>();
    ts.Request<AdminLoginRequest>();
    ts.Request<AdminSuggestUsernamesRequest>();
    ts.Request<AdminListRequest>();
    ts.Request<AdminCreateRequest>();
    ts.Request<AdminUpdateRoleRequest>();
    ts.Request<AdminUpdateStatusRequest>();
    ts.Request<AdminUpdateContactPermissionRequest>();
    ts.Request<AdminResetPasswordRequest>();
    ts.Request<AdminReorderRequest>();
    ts.Request<AdminChangePasswordRequest>();
    ts.Request<AdminUpdateProfileRequest>();

    // Store
    ts.Answer<StoreResponse>();
    ts.Request<StoreUpdateRequest>();

    // Settings: each group is read and saved as one record.
    ts.Answer<service::StartupSettings>();
    ts.Answer<service::ShortcutSettings>();
    ts.Answer<service::GlobalShortcutSettings>();
    ts.Answer<service::MenuShortcutSettings>();
    ts.Answer<service::LayoutSettings>();
    ts.Answer<service::WechatSettings>();
    ts.Answer<service::UpdateSettings>();
    ts.Answer<service::AftersaleSettings>();
    ts.Answer<service::ReminderSettings>();
    ts.Answer<service::TemplateSettings>();
    ts.Answer<service::PosSettings>();
    ts.Request<service::GlobalShortcutSaveRequest>();
    ts.Request<service::MenuShortcutSaveRequest>();
    ts.Request<service::ShortcutCaptureRequest>();

    // WechatApp
    ts.Answer<WechatAppState>();
    ts.Answer<WechatOpenError>();

    // MemberLevel
    ts.Answer<MemberLevelResponse>();
    ts.Answer<MemberLevelSaveResponse>();
    ts.Request<MemberLevelSaveRequest>();

    // Member
    ts.Answer<MemberInfoResponse>();
    ts.Answer<MemberListResponse>();
    ts.Answer<MemberRecordCountsResponse>();
    ts.Request<MemberListRequest>();
    ts.Request<MemberCreateRequest>();
    ts.Request<MemberUpdateProfileRequest>();
    ts.Request<MemberUpdateRemarkRequest>();
    ts.Request<MemberUpdateLevelRequest>();
    ts.Request<MemberExportRequest>();
    ts.Answer<MemberExportResponse>();
    ts.Answer<MemberFileResult>();
    ts.Answer<MemberImportFailure>();
    ts.Answer<MemberImportResponse>();
    // MemberPicker
    ts.Request<MemberPickerOpenRequest>();

    // Window
    ts.Answer<PopupWindow>();

    // Notification
    ts.Answer<NotificationListResponse>();
    ts.Answer<NotificationResponse>();
    ts.Request<NotificationListRequest>();

    // Points
    ts.Answer<PointListResponse>();
    ts.Answer<PointRecordResponse>();
    ts.Answer<PointAdminResponse>();
    ts.Answer<PointAddResponse>();
    ts.Answer<PointDeductResponse>();
    ts.Request<PointListRequest>();
    ts.Request<PointAddRequest>();
    ts.Request<PointDeductRequest>();

    // Gift
    ts.Answer<GiftAvailableResponse>();
    ts.Answer<GiftGrantResponse>();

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
    ts.Answer<WithdrawalResponse>();
    ts.Answer<WithdrawalListResponse>();
    ts.Request<WithdrawalCreateRequest>();
    ts.Request<WithdrawalListRequest>();
    // Recharge
    ts.Answer<RechargeResponse>();
    ts.Answer<RechargeListResponse>();
    ts.Answer<RechargeCreateResponse>();
    ts.Request<RechargeCreateRequest>();
    ts.Request<RechargeListRequest>();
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
    ts.Answer<RechargePackResponse>();
    ts.Answer<RechargePackListResponse>();
    ts.Request<RechargePackListRequest>();
    ts.Request<RechargePackCreateRequest>();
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

    // TimedService
    ts.Answer<TimedServiceResponse>();
    ts.Answer<TimedServiceListResponse>();
    ts.Answer<TimedServiceSettlementListResponse>();
    ts.Answer<TimedServiceIntervalResponse>();
    ts.Answer<TimedServiceDetailResponse>();
    ts.Request<TimedServiceListRequest>();
    ts.Request<TimedServiceOpenRequest>();
    ts.Request<TimedServiceVoidRequest>();

    // TimedServiceTable and TimedServiceTemplate
    ts.Answer<TimedServiceTableResponse>();
    ts.Answer<TimedServiceTableListResponse>();
    ts.Request<TimedServiceTableListRequest>();
    ts.Request<TimedServiceTableSaveRequest>();
    ts.Request<TimedServiceTableUpdateRequest>();
    ts.Request<TimedServiceTableReorderRequest>();
    ts.Answer<TimedServiceTemplateResponse>();
    ts.Answer<TimedServiceTemplateListResponse>();
    ts.Request<TimedServiceTemplateListRequest>();
    ts.Request<TimedServiceTemplateSaveRequest>();
    ts.Request<TimedServiceTemplateUpdateRequest>();
    ts.Request<TimedServiceTemplateReorderRequest>();

    // TimesCard
    ts.Answer<TimesCardResponse>();
    ts.Answer<TimesCardListResponse>();
    ts.Answer<TimesCardUsabilityResponse>();
    ts.Answer<TimesCardPreviewExpireResponse>();
    ts.Request<TimesCardListRequest>();
    ts.Request<TimesCardOpenRequest>();
    ts.Request<TimesCardVoidRequest>();
    ts.Request<TimesCardUsabilityRequest>();
    ts.Request<TimesCardPreviewExpireRequest>();

    // TimesCardTemplate
    ts.Answer<TimesCardTemplateResponse>();
    ts.Answer<TimesCardTemplateListResponse>();
    ts.Request<TimesCardTemplateListRequest>();
    ts.Request<TimesCardTemplateSaveRequest>();
    ts.Request<TimesCardTemplateUpdateRequest>();
    ts.Request<TimesCardTemplateReorderRequest>();
    ts.Request<TimesCardTemplateSetEnabledRequest>();

    // Distribution
    ts.Answer<DistributionInfoResponse>();

    // Updater, About
    ts.Answer<infra::updater::State>();
    ts.Answer<AboutResponse>();

    // Print: the settings are read and saved as one record.
    ts.Answer<PrintSettings>();
    ts.Answer<PrinterInfo>();
    ts.Request<PrintTestRequest>();
    ts.Request<ResolveOfflinePrintRequest>();
    ts.Answer<ReceiptPrintOffline>();
    ts.Answer<ReceiptPrintFailed>();
    // Speech
    ts.Answer<SpeechSettings>();
    ts.Answer<SpeechState>();
    // Database: backups and their folder.
    ts.Answer<DatabaseInfo>();
    ts.Answer<DatabaseBackupResult>();
    ts.Answer<DatabaseRestoreResult>();
    ts.Request<AutoBackupSaveRequest>();
    ts.Answer<AutoBackupSettings>();

    // Written first: the records the methods reach join the module.
    const std::string client = ServicesClient(ts);
    return ts.Text() + "\n" + client;
}

}  // namespace tellam::controller
