/*
 * Holds one message together with the layout that describes its table and its JSON form. The table
 * definition is taken from the layout, so the two cannot drift apart.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 消息中心的一条消息。去重键的唯一索引也覆盖已删除的消息。
struct Notification {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    model::NotificationType Type;
    std::string Title;
    std::string Content;
    model::NotificationTargetType TargetType;
    uint64_t TargetID = 0;
    uint64_t MemberID = 0;
    std::string DedupKey;
    std::optional<TimePoint> ReadAt;

    // No separate flag is stored: a message is read once ReadAt holds a time.
    bool IsRead() const { return ReadAt.has_value(); }

    static const RecordLayout<Notification>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Notification& r);
void from_json(const nlohmann::json& j, Notification& r);

}  // namespace tellam::model
