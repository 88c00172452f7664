/*
 * Turns the announcement of a new version into a stored message. The version is normalised first
 * and an empty one ends the call; then the notes are cleaned, the message is built and
 * CreateIfAbsent decides whether it is new. That decision rests on the version inside the
 * deduplication key, so different spellings of a version must be reduced to one before the key is
 * formed.
 */
#include "service/notification/update_notification_producer.h"

#include "base/text.h"

namespace tellam::service {

namespace {

constexpr size_t kTitleLimit = 100;
constexpr size_t kNotesLimit = 2000;

// The first `limit` code points of `text` followed by "…", or `text` when it
// is not longer.
std::string CutCodePoints(const std::string& text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes look like 10xxxxxx; skipping them counts characters by their
        // first byte, so the cut below cannot split one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut waits for the character after the limit: with limit 2, "ab" is returned whole
        // and "abc" becomes "ab…", one code point more than the limit.
        if (count == limit) return text.substr(0, i) + "…";
        ++count;
    }
    return text;
}

// Carriage-return line ends, alone or before a line feed, become line feeds.
std::string LineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        // The line feed of a pair was already written for its carriage return, so it is skipped.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace

std::string normalizeVersion(std::string_view version) {
    std::string v = base::TrimSpace(version);
    // Only one leading letter is dropped, and the rest is trimmed again: "v 1.5.36" gives
    // "1.5.36", and "v" alone gives an empty string.
    if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v = base::TrimSpace(std::string_view(v).substr(1));
    return v;
}

std::string normalizeUpdateNotes(std::string_view notes) {
    return CutCodePoints(base::TrimSpace(LineFeeds(notes)), kNotesLimit);
}

model::Notification buildUpdateAvailableNotification(const std::string& version, const std::string& notes) {
    model::Notification n;
    n.Type = model::NotificationType(model::NotificationType::kUpdateAvailable);
    n.Title = CutCodePoints("发现新版本 v" + version, kTitleLimit);
    std::string content = "新版本 v" + version + " 已发布。";
    if (!notes.empty()) content += "\n\n更新说明：\n" + notes;
    content += "\n\n点击「检查更新」打开软件更新窗口查看并安装。";
    n.Content = std::move(content);
    n.TargetType = model::NotificationTargetType(model::NotificationTargetType::kNone);
    // The key holds the full version, so two long versions whose cut titles are equal still count
    // as different.
    n.DedupKey = "update_available:" + version;
    return n;
}

UpdateNotificationProducer::UpdateNotificationProducer(std::shared_ptr<NotificationService> notifications)
    : notifications_(std::move(notifications)) {}

Result<bool> UpdateNotificationProducer::NotifyUpdateAvailable(const std::string& version, const std::string& notes) {
    std::string v = normalizeVersion(version);
    if (v.empty()) return false;
    return notifications_->CreateIfAbsent(buildUpdateAvailableNotification(v, normalizeUpdateNotes(notes)));
}

std::shared_ptr<UpdateNotificationProducer> NewUpdateNotificationProducer(
    std::shared_ptr<NotificationService> notifications) {
    return std::make_shared<UpdateNotificationProducer>(std::move(notifications));
}

}  // namespace tellam::service
