/*
 * Ranks a catalogue by recent purchases: one pass over the bills adds up a signal per item, a sort
 * orders the items that have one, and the rest are appended. It works on its arguments alone, so
 * the caller must pass the bills newest first and a catalogue without repeats.
 */
#include "service/catalogue/habit_order.h"

#include <algorithm>

namespace tellam::service {

namespace {

constexpr int64_t kBillsConsidered = 3;

struct HabitSignal {
    int64_t score = 0;
    int64_t count = 0;
    int64_t lastRank = 0;
    // No bill has index -1, so an item's first line always counts its bill.
    int64_t lastBillCounted = -1;
};

}  // namespace

std::vector<uint64_t> rankConsumeItemsByHabit(const std::vector<uint64_t>& catalogue,
                                              const std::unordered_set<uint64_t>& enabled,
                                              const std::unordered_map<std::string, uint64_t>& byName,
                                              const std::vector<model::Bill>& newestFirst) {
    std::unordered_map<uint64_t, size_t> position;
    for (size_t i = 0; i < catalogue.size(); ++i) position.emplace(catalogue[i], i);

    std::unordered_map<uint64_t, HabitSignal> signals;
    const int64_t bills = std::min<int64_t>(kBillsConsidered, static_cast<int64_t>(newestFirst.size()));
    for (int64_t i = 0; i < bills; ++i) {
        for (const auto& line : newestFirst[static_cast<size_t>(i)].Items) {
            if (line.Quantity <= 0 || !line.SourceType.str().empty()) continue;
            uint64_t item = 0;
            // A line with an id is judged by that id alone; the name is tried only when the id is
            // 0.
            if (line.ConsumeItemID != 0) {
                // An item disabled or deleted since is no habit, whatever its name.
                if (!enabled.contains(line.ConsumeItemID)) continue;
                item = line.ConsumeItemID;
            } else if (auto named = byName.find(line.ItemName); named != byName.end()) {
                item = named->second;
            } else {
                continue;
            }
            // Keeps ids from outside the catalogue out of the result, and lets the sort call
            // position.at without throwing.
            if (!position.contains(item)) continue;
            auto [it, fresh] = signals.try_emplace(item);
            HabitSignal& s = it->second;
            if (fresh) s.lastRank = i;
            if (s.lastBillCounted != i) {
                ++s.count;
                s.lastBillCounted = i;
            }
            // Two units in the newest bill add 2×3 = 6, one unit in the third adds 1×1 = 1.
            s.score += line.Quantity * (kBillsConsidered - i);
            s.lastRank = std::min(s.lastRank, i);
        }
    }

    std::vector<uint64_t> ranked;
    for (const auto& [id, s] : signals)
        if (s.score > 0) ranked.push_back(id);
    // The signals come out of a hash map in no fixed order; the final comparison by position,
    // unique per item, makes the result the same on every run.
    std::sort(ranked.begin(), ranked.end(), [&](uint64_t a, uint64_t b) {
        const HabitSignal& x = signals.at(a);
        const HabitSignal& y = signals.at(b);
        if (x.score != y.score) return x.score > y.score;
        if (x.count != y.count) return x.count > y.count;
        if (x.lastRank != y.lastRank) return x.lastRank < y.lastRank;
        return position.at(a) < position.at(b);
    });
    std::unordered_set<uint64_t> taken(ranked.begin(), ranked.end());
    for (uint64_t id : catalogue)
        if (!taken.contains(id)) ranked.push_back(id);
    return ranked;
}

}  // namespace tellam::service
