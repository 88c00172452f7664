// The pages' types of the accounts, the phone access, the shop, the settings,
// the members and the notices (controller::PageTypes).

#include "controller/page_types_parts.h"

#include "controller/admin/admin_records.h"
#include "controller/member/member_level_records.h"
#include "controller/member/member_picker_records.h"
#include "controller/member/member_records.h"
#include "controller/mobile/mobile_access.h"
#include "controller/mobile/phone_records.h"
#include "controller/notification/notification_records.h"
#include "controller/points/points_records.h"
#include "controller/store/store_records.h"
#include "controller/window/window_records.h"
#include "service/gift/gift_records.h"
#include "service/member/member_records.h"
#include "service/mobile/phone_records.h"
#include "service/settings/settings_records.h"
#include "service/wechat/wechat_records.h"
#include "infra/validator/typescript.h"

namespace tellam::controller {

// Names each record as a template argument, so its full definition must be included in this unit.
// Answer is for what the program sends and Request for what the pages send. A record that a bound
// method reaches joins the module even without a line here; a line fixes its place and also brings
// in a record that no signature mentions. PageTypes calls this part before the sales and the
// services.
void AddAccountTypes(infra::validator::TypeScriptTypes& ts) {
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
    ts.Request<MobileMemberListQuery>();
    ts.Request<MobileRechargeRequest>();
    ts.Request<MobileBillCalculateRequest>();
    ts.Request<MobileBillCheckoutRequest>();
    // The service:: records come from service/mobile/phone_records.h and the unqualified ones
    // above from the controller's headers, one of which has the same file name, so check the
    // namespace when you move a record.
    ts.Answer<service::MobileHomeResponse>();
    ts.Answer<service::MobileMemberListResponse>();
    ts.Answer<service::MobileMemberDetail>();
    ts.Answer<service::MobileRechargePacksResponse>();
    ts.Answer<service::MobileRechargeResponse>();
    ts.Answer<service::MobileConsumeItemsResponse>();
    ts.Answer<service::MobileBillCalculateResponse>();
    ts.Answer<service::MobileBillCheckoutResponse>();
    ts.Answer<service::MobileHealthResponse>();
    // These belong to the Admin answers at the top; a request need not stand beside its answer, as
    // the methods' bound types pair the two.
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
    // These have request records of their own, so a field added to a settings record above does
    // not reach them by itself.
    ts.Request<service::GlobalShortcutSaveRequest>();
    ts.Request<service::MenuShortcutSaveRequest>();
    ts.Request<service::ShortcutCaptureRequest>();

    // WechatApp
    ts.Answer<service::WechatAppState>();
    ts.Answer<service::WechatOpenError>();

    // MemberLevel
    ts.Answer<service::MemberLevelResponse>();
    ts.Answer<service::MemberLevelSaveResponse>();
    ts.Request<MemberLevelSaveRequest>();

    // Member
    ts.Answer<service::MemberInfoResponse>();
    ts.Answer<service::MemberListResponse>();
    ts.Answer<service::MemberRecordCountsResponse>();
    ts.Request<MemberListRequest>();
    ts.Request<MemberCreateRequest>();
    ts.Request<MemberUpdateProfileRequest>();
    ts.Request<MemberUpdateRemarkRequest>();
    ts.Request<MemberUpdateLevelRequest>();
    ts.Request<MemberExportRequest>();
    ts.Answer<service::MemberExportResponse>();
    ts.Answer<service::MemberFileResult>();
    ts.Answer<service::MemberImportFailure>();
    ts.Answer<service::MemberImportResponse>();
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
    // A row of the list; it carries the account that made the change as a PointAdminResponse,
    // which shows id 0 and empty names once that account is deleted.
    ts.Answer<PointRecordResponse>();
    ts.Answer<PointAdminResponse>();
    // This answer and the next hold the balance before and after the change. The second value may
    // be negative: deducting 50 from 20 gives 20 and -30.
    ts.Answer<PointAddResponse>();
    ts.Answer<PointDeductResponse>();
    // PointsController::List turns a page of 0 into 1 and a page size of 0 into 10, so an empty
    // request gets the first ten rows.
    ts.Request<PointListRequest>();
    // Here and in the deduction the reason is trimmed before it is checked, and the points must
    // lie between 1 and 1,000,000.
    ts.Request<PointAddRequest>();
    ts.Request<PointDeductRequest>();

    // Gift
    ts.Answer<service::GiftAvailableResponse>();
    ts.Answer<service::GiftGrantResponse>();
}

}  // namespace tellam::controller
