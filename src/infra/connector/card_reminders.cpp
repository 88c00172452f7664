/*
 * Orders reminder rows and cuts one page out of them in memory; SortReminders has to run first,
 * since PaginateReminders slices the rows in the order given.
 */
#include "infra/connector/card_reminders.h"

#include <algorithm>

#include "infra/connector/args.h"

namespace tellam::infra::connector {

void SortReminders(std::vector<ReminderItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const ReminderItem& a, const ReminderItem& b) {
        // Past this test both rows have a due day or neither has, so the next line may dereference
        // both.
        if (a.due.has_value() != b.due.has_value()) return a.due.has_value();
        if (a.due && *a.due != *b.due) return *a.due < *b.due;
        if (a.out.Type != b.out.Type) return a.out.Type < b.out.Type;
        return a.out.CardID < b.out.CardID;
    });
}

CardReminderPage PaginateReminders(std::vector<ReminderItem> items, int64_t page, int64_t pageSize) {
    const Paging p = NormalizePaging(page, pageSize);
    const auto count = static_cast<int64_t>(items.size());
    // Compared before multiplying: a client may ask for any page number.
    const int64_t start =
        p.page - 1 >= count / p.pageSize + 1 ? count : std::min(count, p.pageSize * (p.page - 1));
    // With 45 rows and 20 a page, page 3 covers rows 40 to 44; page 4 starts at 45 and is empty.
    const int64_t end = std::min(count, start + p.pageSize);
    CardReminderPage out;
    out.Total = count;
    out.Items.reserve(static_cast<size_t>(end - start));
    for (int64_t i = start; i < end; ++i) out.Items.push_back(std::move(items[static_cast<size_t>(i)].out));
    return out;
}

}  // namespace tellam::infra::connector
