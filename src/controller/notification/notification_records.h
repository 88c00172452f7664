#pragma once

// The request and answers of the bound service "Notification": the
// service's records, decoded and answered as they are.

#include "service/notification/notification_service.h"

namespace tellam::controller {

using NotificationListRequest = service::NotificationListQuery;
using service::NotificationAction;
using service::NotificationListResponse;
using service::NotificationResponse;

}  // namespace tellam::controller
