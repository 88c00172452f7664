/*
 * Reads go through the shared model helpers, which take a condition text and the values for its
 * placeholders. Changes of state are single UPDATE statements whose WHERE clause names the state
 * they expect to find. No method therefore reads a row before writing it, and the changed count
 * alone tells the caller whether anything happened.
 */
#include "repository/notification/notification_repository.h"


#include "model/record_store.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::Notification;
using platform::sql::Args;
using platform::sql::TimePoint;

NotificationRepository::NotificationRepository(std::shared_ptr<platform::sql::DB> db) : db_(std::move(db)) {}

Result<std::optional<Notification>> NotificationRepository::FindByID(uint64_t id) {
    return model::FindByID<Notification>(*db_, id);
}

Result<bool> NotificationRepository::CreateIfAbsent(Notification& n, TimePoint at) {
    return model::InsertIgnore(*db_, n, at);
}

Result<NotificationPage> NotificationRepository::List(const NotificationQuery& q) {
    std::string cond;
    Args args;
    if (q.IsRead) cond = *q.IsRead ? "`read_at` IS NOT NULL" : "`read_at` IS NULL";
    if (!q.Type.empty()) {
        // The joining AND appears only when the read filter has already written something. Unread
        // with a type gives "`read_at` IS NULL AND `type` = ?" and one argument; no filter leaves
        // the text empty.
        cond += std::string(cond.empty() ? "" : " AND ") + "`type` = ?";
        args.emplace_back(q.Type);
    }
    NotificationPage page;
    // Count has to run before the paging values are appended, while `args` still matches the
    // placeholders in `cond`.
    page.Total = TL_TRY(model::Count<Notification>(*db_, cond, args));

    // Without the id as tie-breaker, messages of one instant could change places between two
    // queries and be repeated or missed across pages.
    std::string tail = "ORDER BY `created_at` DESC, `id` DESC";
    if (q.PageSize > 0) {
        tail += " LIMIT ? OFFSET ?";
        AppendPage(args, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<Notification>(*db_, cond, args, tail));
    return page;
}

Result<int64_t> NotificationRepository::UnreadCount() {
    return model::Count<Notification>(*db_, "`read_at` IS NULL");
}

// Zero means the message was already read, deleted or never there. Requiring a null `read_at`
// keeps the first reading time.
Result<int64_t> NotificationRepository::MarkRead(uint64_t id, TimePoint at) {
    auto res = TL_TRY(db_->Exec(
        "UPDATE `notifications` SET `read_at` = ?, `updated_at` = ? "
        "WHERE `id` = ? AND `read_at` IS NULL AND `deleted_at` IS NULL",
        {at, at, id}));
    return res.changed;
}

Result<int64_t> NotificationRepository::MarkUnread(uint64_t id, TimePoint at) {
    auto res = TL_TRY(db_->Exec(
        "UPDATE `notifications` SET `read_at` = NULL, `updated_at` = ? "
        "WHERE `id` = ? AND `read_at` IS NOT NULL AND `deleted_at` IS NULL",
        {at, id}));
    return res.changed;
}

Result<int64_t> NotificationRepository::MarkAllRead(TimePoint at) {
    auto res = TL_TRY(db_->Exec(
        "UPDATE `notifications` SET `read_at` = ?, `updated_at` = ? "
        "WHERE `read_at` IS NULL AND `deleted_at` IS NULL",
        {at, at}));
    return res.changed;
}

Result<bool> NotificationRepository::Exists(uint64_t id) {
    // Deleted rows are left out by Count itself, so the condition needs only the id.
    auto n = TL_TRY(model::Count<Notification>(*db_, "`id` = ?", {id}));
    return n > 0;
}

Result<int64_t> NotificationRepository::Delete(uint64_t id, TimePoint at) {
    auto res = TL_TRY(db_->Exec(
        "UPDATE `notifications` SET `deleted_at` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` IS NULL",
        {at, at, id}));
    return res.changed;
}

std::shared_ptr<NotificationRepository> NewNotificationRepository(std::shared_ptr<platform::sql::DB> db) {
    return std::make_shared<NotificationRepository>(std::move(db));
}

}  // namespace tellam::repository
