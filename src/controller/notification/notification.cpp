/*
 * Answers calls about messages in a fixed sequence: check the login, then the id or the request,
 * then hand the work to the service, stopping at the first failure. Calls that alter messages
 * finish by emitting one event, which tells listeners that something changed but not which
 * message. The two window calls build a request and give it to the window opener instead. The
 * binding at the end exposes the methods under fixed names.
 */
#include "controller/notification/notification.h"

#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr const char* kChanged = "notification-changed";
constexpr WindowSize kCentreSize{800, 700, 600, 520};
constexpr WindowSize kDetailSize{520, 660, 480, 420};

WindowRequest CentreWindow() {
    return PopupRequest("notification-center", "/notifications", "消息中心", kCentreSize, "notification-center");
}

// One window per message; all of them share one remembered size.
WindowRequest DetailWindow(uint64_t id) {
    // For id 7 the first argument is notification-detail-7 and the path /notification-detail/7,
    // while the last argument stays the same for each id; that constant is what makes the size
    // shared.
    const std::string n = std::to_string(id);
    return PopupRequest("notification-detail-" + n, "/notification-detail/" + n, "消息详情 · #" + n, kDetailSize,
                        "notification-detail");
}

// Stops a zero id before the service is asked, so the caller gets this text and not a not-found
// error.
Status RequireID(uint64_t id) {
    if (id == 0) return Fail(ErrNotificationIDRequired);
    return Ok();
}

}  // namespace

NotificationController::NotificationController(std::shared_ptr<service::NotificationService> service, std::shared_ptr<Guard> guard,
                           std::shared_ptr<WindowOpener> windows,
                           std::shared_ptr<const infra::validator::Validator> validator,
                           std::shared_ptr<Events> events)
    : service_(std::move(service)),
      guard_(std::move(guard)),
      windows_(std::move(windows)),
      validator_(std::move(validator)),
      events_(std::move(events)) {}

void NotificationController::Changed() const {
    // Events may be null; the change is already stored by then and simply goes unannounced.
    if (events_) events_->Emit(kChanged, true);
}

Result<NotificationListResponse> NotificationController::List(NotificationListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    // Defaults go in before validation, so a page and size of 0 become 1 and 10, while -1 reaches
    // the validator and is refused.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(validator_->Validate(req));
    return service_->Messages(req);
}

Result<int64_t> NotificationController::UnreadCount() const {
    TL_TRY(guard_->RequireLogin());
    return service_->UnreadCount();
}

Result<NotificationResponse> NotificationController::Get(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(RequireID(id));
    return service_->Message(id);
}

Status NotificationController::OpenWindow() const {
    TL_TRY(guard_->RequireLogin());
    return OpenThrough(windows_.get(), CentreWindow());
}

Status NotificationController::OpenDetailWindow(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(RequireID(id));
    // Looked up only for its failure: an unknown or deleted id returns here, before a window is
    // requested.
    TL_TRY(service_->Get(id));
    return OpenThrough(windows_.get(), DetailWindow(id));
}

Status NotificationController::MarkRead(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(RequireID(id));
    // The service answers whether the message really changed, so marking a read message again
    // succeeds without an event.
    if (TL_TRY(service_->MarkRead(id))) Changed();
    return Ok();
}

Status NotificationController::MarkUnread(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(RequireID(id));
    if (TL_TRY(service_->MarkUnread(id))) Changed();
    return Ok();
}

Status NotificationController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(RequireID(id));
    // A missing message fails here, so the event below follows a real removal.
    TL_CHECK(service_->Delete(id));
    Changed();
    return Ok();
}

Result<int64_t> NotificationController::MarkAllRead() const {
    TL_TRY(guard_->RequireLogin());
    auto n = TL_TRY(service_->MarkAllRead());
    // Three unread messages give one event and the answer 3; none gives 0 and no event.
    if (n > 0) Changed();
    return n;
}

std::shared_ptr<NotificationController> NewNotification(std::shared_ptr<service::NotificationService> service,
                                              std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows,
                                              std::shared_ptr<const infra::validator::Validator> validator,
                                              std::shared_ptr<Events> events) {
    return std::make_shared<NotificationController>(std::move(service), std::move(guard), std::move(windows),
                                          std::move(validator), std::move(events));
}

// PageServices calls this with a null pointer, so n must be passed on here without being
// dereferenced. Callers use the strings, so renaming a C++ method must leave them as they are.
platform::shell::BoundService BindNotification(std::shared_ptr<NotificationController> n) {
    platform::shell::BoundService s("Notification");
    BindMethod(s, "List", n, &NotificationController::List);
    BindMethod(s, "UnreadCount", n, &NotificationController::UnreadCount);
    BindMethod(s, "Get", n, &NotificationController::Get);
    BindMethod(s, "OpenWindow", n, &NotificationController::OpenWindow);
    BindMethod(s, "OpenDetailWindow", n, &NotificationController::OpenDetailWindow);
    BindMethod(s, "MarkRead", n, &NotificationController::MarkRead);
    BindMethod(s, "MarkUnread", n, &NotificationController::MarkUnread);
    BindMethod(s, "Delete", n, &NotificationController::Delete);
    BindMethod(s, "MarkAllRead", n, &NotificationController::MarkAllRead);
    return s;
}

}  // namespace tellam::controller
