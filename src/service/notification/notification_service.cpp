/*
 * Applies the message centre's rules on top of the repository. Reads are passed through or turned
 * into page answers with buttons, while writes are stamped with the injected clock and their row
 * counts turned into results. The page reads build on the plain ones, Message on Get and Messages
 * on List, so a missing message or a failed query is reported alike in both forms.
 */
#include "service/notification/notification_service.h"

namespace tellam::service {

// The buttons are computed from the message at each call and not stored with it, so a provider
// registered later also affects messages that already exist.
NotificationResponse NotificationAnswer(const model::Notification& n, const NotificationActionRegistry& actions) {
    return NotificationResponse{
        .ID = n.ID,
        .CreatedAt = n.CreatedAt,
        .Type = n.Type,
        .Title = n.Title,
        .Content = n.Content,
        .TargetType = n.TargetType,
        .TargetID = n.TargetID,
        .MemberID = n.MemberID,
        .IsRead = n.IsRead(),
        .ReadAt = n.ReadAt,
        .Actions = actions.Build(n),
    };
}

NotificationService::NotificationService(std::shared_ptr<repository::NotificationRepository> repo,
                                         const base::Clock& clock)
    : repo_(std::move(repo)), clock_(clock) {}

Result<model::Notification> NotificationService::Get(uint64_t id) {
    auto found = TL_TRY(repo_->FindByID(id));
    if (!found) return Fail(ErrNotificationNotFound);
    return std::move(*found);
}

Result<repository::NotificationPage> NotificationService::List(const NotificationListQuery& q) {
    return repo_->List(q);
}

Result<NotificationResponse> NotificationService::Message(uint64_t id) {
    return NotificationAnswer(TL_TRY(Get(id)), *actions_);
}

Result<NotificationListResponse> NotificationService::Messages(const NotificationListQuery& q) {
    auto page = TL_TRY(List(q));
    // Total is taken over from the page, not counted from the rows copied below.
    NotificationListResponse out{page.Total, {}};
    out.List.reserve(page.Rows.size());
    for (const auto& n : page.Rows) out.List.push_back(NotificationAnswer(n, *actions_));
    return out;
}

Result<int64_t> NotificationService::UnreadCount() { return repo_->UnreadCount(); }

// Tells apart the two meanings of a zero count for MarkRead and MarkUnread, and asks the
// repository a second time only then. Marking an unread message read twice gives true, then false,
// because the second update changes 0 rows but the ID exists; an ID without a message gives the
// error.
Result<bool> NotificationService::ChangedOrMissing(int64_t changed, uint64_t id) {
    if (changed > 0) return true;
    // Nothing changed: either the message already had that state, or there
    // is no live message with that id.
    bool exists = TL_TRY(repo_->Exists(id));
    if (!exists) return Fail(ErrNotificationNotFound);
    return false;
}

Result<bool> NotificationService::MarkRead(uint64_t id) {
    auto changed = TL_TRY(repo_->MarkRead(id, clock_.Now()));
    return ChangedOrMissing(changed, id);
}

Result<bool> NotificationService::MarkUnread(uint64_t id) {
    auto changed = TL_TRY(repo_->MarkUnread(id, clock_.Now()));
    return ChangedOrMissing(changed, id);
}

Status NotificationService::Delete(uint64_t id) {
    auto changed = TL_TRY(repo_->Delete(id, clock_.Now()));
    // A count of 0 is an error here and not an unchanged state, so no Exists query follows as it
    // does for marking.
    if (changed == 0) return Fail(ErrNotificationNotFound);
    return Ok();
}

Result<int64_t> NotificationService::MarkAllRead() { return repo_->MarkAllRead(clock_.Now()); }

Result<bool> NotificationService::CreateIfAbsent(model::Notification n) {
    // An empty key would make every keyless message a duplicate of the first.
    if (n.DedupKey.empty()) return Fail(ErrNotificationDedupKeyEmpty);
    return repo_->CreateIfAbsent(n, clock_.Now());
}

std::shared_ptr<NotificationService> NewNotificationService(
    std::shared_ptr<repository::NotificationRepository> repo, const base::Clock& clock) {
    return std::make_shared<NotificationService>(std::move(repo), clock);
}

}  // namespace tellam::service
