/*
 * Keeps named clear callbacks behind a mutex and runs them from a snapshot, so one failure neither
 * stops the rest nor is lost.
 */
#include "service/database/restore_clear_list.h"

#include <fmt/format.h>

#include <optional>

namespace tellam::service {

void RestoreClearList::Register(std::string name, std::function<Status()> clear) {
    std::lock_guard lock(mu_);
    entries_.push_back({std::move(name), std::move(clear)});
}

Status RestoreClearList::ClearAll() const {
    std::vector<Entry> entries;
    {
        // Copying lets the callbacks run without mu_ held, so one that calls Register does not
        // deadlock.
        std::lock_guard lock(mu_);
        entries = entries_;
    }
    std::optional<Error> first;
    for (const auto& e : entries) {
        if (!e.clear) continue;
        if (auto st = e.clear(); !st && !first) {
            first = Error::Wrap(fmt::format("数据已恢复，但清除{}失败", e.name), st.error());
        }
    }
    if (first) return Fail(*first);
    return Ok();
}

}  // namespace tellam::service
