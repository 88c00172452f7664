#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/notification.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// Filters of a message list, as the message centre sends them; they combine
// with AND over live messages. The type filter is any text of up to 32
// characters, not only a type this program knows: a newer program's type
// finds its messages, an unknown one finds nothing.
struct NotificationQuery {
    int64_t Page = 0;      // from 1
    int64_t PageSize = 0;  // 0: every matching row
    std::optional<bool> IsRead;
    std::string Type;  // empty: any type

    static constexpr auto Schema() {
        using R = NotificationQuery;
        namespace v = infra::validator;
        return v::Record<R>("NotificationListRequest",
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("IsRead", &R::IsRead, "isRead", "", "已读状态"),
                            v::Field("Type", &R::Type, "type", "max=32", "消息类型"));
    }
};

struct NotificationPage {
    std::vector<model::Notification> Rows;
    int64_t Total = 0;
};

// Queries of the message centre. Deleted messages are invisible to every
// operation but keep their deduplication key, so publishing that key again
// stores nothing.
class NotificationRepository {
public:
    explicit NotificationRepository(std::shared_ptr<platform::sql::DB> db);

    // The live message with that id, or nullopt.
    [[nodiscard]] Result<std::optional<model::Notification>> FindByID(uint64_t id);

    // Inserts `n` (setting its id, and its times to `at`) unless a row, live or deleted,
    // holds its DedupKey; true when it was inserted. Safe against producers
    // publishing the same key at once, on other machines too.
    [[nodiscard]] Result<bool> CreateIfAbsent(model::Notification& n, platform::sql::TimePoint at);

    // Newest first (then the higher id first), the page `Page` of `PageSize`
    // rows, with the total of all matching rows.
    [[nodiscard]] Result<NotificationPage> List(const NotificationQuery& q);

    [[nodiscard]] Result<int64_t> UnreadCount();

    // Conditional updates: each returns the rows it changed, so an unread
    // message marked read twice counts one change.
    [[nodiscard]] Result<int64_t> MarkRead(uint64_t id, platform::sql::TimePoint at);
    [[nodiscard]] Result<int64_t> MarkUnread(uint64_t id, platform::sql::TimePoint at);
    [[nodiscard]] Result<int64_t> MarkAllRead(platform::sql::TimePoint at);

    [[nodiscard]] Result<bool> Exists(uint64_t id);

    // Marks the live message deleted; 0 when there was none.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id, platform::sql::TimePoint at);

private:
    std::shared_ptr<platform::sql::DB> db_;
};

std::shared_ptr<NotificationRepository> NewNotificationRepository(std::shared_ptr<platform::sql::DB> db);

}  // namespace tellam::repository
