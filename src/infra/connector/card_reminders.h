#pragma once

// The order and the paging of the two reminder lists (cards about to expire,
// cards nearly used up): every matching card is read, sorted here and paged
// in memory.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "infra/connector/cards_records.h"

namespace tellam::infra::connector {

// A reminder row and the card's last valid day, kept for the sort only.
struct ReminderItem {
    CardReminderOutput out;
    std::optional<std::chrono::system_clock::time_point> due;  // none: permanent
};

// Cards that expire first, soonest first, then the permanent ones; equal
// days by type, then card id. Stable.
void SortReminders(std::vector<ReminderItem>& items);

// The page of sorted items (page size below 1 read as 20, above 50 as 50; a
// page below 1 as the first), with the count of all of them. A page past the
// end is empty and still carries the count.
CardReminderPage PaginateReminders(std::vector<ReminderItem> items, int64_t page, int64_t pageSize);

}  // namespace tellam::infra::connector
