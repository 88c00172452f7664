/*
 * Orders gift grants and spends them on cart lines. Callers sort first, because the allocation
 * takes grants in the order given and does not sort them itself. It groups the grants by item,
 * then walks the lines, recording each use, raising the line's GiftTimes and summing the covered
 * amount.
 */
#include "model/gift_allocation.h"

#include <algorithm>

#include "model/money.h"

namespace tellam::model {

void sortGrantsFEFO(std::vector<GiftGrant>& grants) {
    std::stable_sort(grants.begin(), grants.end(), [](const GiftGrant& a, const GiftGrant& b) {
        if (a.ConsumeItemID != b.ConsumeItemID) return a.ConsumeItemID < b.ConsumeItemID;
        // When just one of the two has an expiry, that one goes first. Past this line both are
        // dated or both are permanent.
        if (a.ExpireDate.has_value() != b.ExpireDate.has_value()) return a.ExpireDate.has_value();
        if (a.ExpireDate && *a.ExpireDate != *b.ExpireDate) return *a.ExpireDate < *b.ExpireDate;
        if (a.CreatedAt != b.CreatedAt) return a.CreatedAt < b.CreatedAt;
        return a.ID < b.ID;
    });
}

Result<GiftAllocation> allocateGiftsFIFO(const std::vector<GiftGrant>& grants, std::vector<BillItem>& lines,
                                         const GiftRequests& requested) {
    // Holds pointers into `grants`, in their given order, so the sort order survives the grouping.
    std::map<uint64_t, std::vector<const GiftGrant*>> byItem;
    for (const auto& g : grants) byItem[g.ConsumeItemID].push_back(&g);

    GiftAllocation out;
    for (size_t i = 0; i < lines.size(); ++i) {
        BillItem& line = lines[i];
        int64_t limit = line.Quantity;
        if (auto it = requested.find(line.ConsumeItemID); it != requested.end()) {
            if (it->second == 0) continue;
            // A negative request falls through and leaves the line's quantity as the limit.
            if (it->second > 0 && it->second < limit) limit = it->second;
        }
        auto grantsOfItem = byItem.find(line.ConsumeItemID);
        if (grantsOfItem == byItem.end()) continue;
        int64_t amount = 0;
        for (const GiftGrant* g : grantsOfItem->second) {
            if (limit <= 0) break;
            int64_t take = std::min(limit, g->RemainingTimes);
            if (take <= 0) continue;
            out.Allocations.push_back({static_cast<int64_t>(i), g->ID, line.ConsumeItemID, take});
            // Added to what the line already holds and reported from there, so GiftTimes must come
            // in as 0.
            line.GiftTimes += take;
            limit -= take;
            // With 3 units at 500 and grants of 2 and 5 uses, the amount goes to 1000, then 1500.
            // If a sum fails here, the uses already added to `lines` stay.
            amount = TL_TRY(AddMoney(amount, TL_TRY(MulMoney(take, line.UnitPrice))));
        }
        if (line.GiftTimes > 0) {
            out.Lines.push_back({line.ConsumeItemID, line.GiftTimes, amount});
            out.Total = TL_TRY(AddMoney(out.Total, amount));
        }
    }
    return out;
}

}  // namespace tellam::model
