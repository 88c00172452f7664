#include "controller/page_types.h"

#include "controller/page_types_parts.h"
#include "infra/validator/typescript.h"
#include "model/enums.h"

namespace tellam::controller {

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

    // The records, in the order the module lists them.
    AddAccountTypes(ts);
    AddSalesTypes(ts);
    AddServiceTypes(ts);
    return ts.Text();
}

}  // namespace tellam::controller
