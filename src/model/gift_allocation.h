#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/bill_item.h"
#include "model/gift_grant.h"

// How a member's gift grants are spent on the lines of a cart. Pure
// arithmetic over records read earlier: the checkout transaction checks the
// outcome again with the grant rows locked.
namespace tellam::model {

// Uses of one grant spent by one bill line.
struct GiftAllocationInput {
    int64_t ItemIndex = 0;  // the line's position in the bill's lines, from 0
    uint64_t GiftGrantID = 0;
    uint64_t ConsumeItemID = 0;  // the line's item
    int64_t Times = 0;           // at least 1

    bool operator==(const GiftAllocationInput&) const = default;
};

// The gift part of one bill line.
struct GiftLine {
    uint64_t ItemID = 0;
    int64_t GiftTimes = 0;
    int64_t GiftDeductAmt = 0;  // uses times the line's unit price

    bool operator==(const GiftLine&) const = default;
    // As a priced cart answers it.
    static constexpr auto Schema() {
        using R = GiftLine;
        namespace v = infra::validator;
        return v::Record<R>("BillGiftLineResponse", v::Field("ItemID", &R::ItemID, "itemId"),
                            v::Field("GiftTimes", &R::GiftTimes, "giftTimes"),
                            v::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"));
    }
};

struct GiftAllocation {
    std::vector<GiftAllocationInput> Allocations;  // in line order, then grant order
    std::vector<GiftLine> Lines;
    int64_t Total = 0;  // fen covered by gift uses
};

// Requested uses per consume item id: a negative value or no entry asks for
// as many uses as the grants give, 0 for none, n for at most n.
using GiftRequests = std::map<uint64_t, int64_t>;

// First expiry first out, stable: by item; within an item the dated grants
// before the permanent ones, the earlier expiry first; then the older grant,
// then the smaller id. This is the order checkouts spend grants in and the
// order the pages show.
void sortGrantsFEFO(std::vector<GiftGrant>& grants);

// Spends `grants` (usable, in first-expiry-first-out order) on `lines`,
// adding the uses to each line's GiftTimes. Each item must stand on one line
// only (the pricing merges repeated items), since a grant's RemainingTimes
// is not lowered while allocating. Fails only when an amount leaves the
// range of fen ("金额超出可处理范围").
[[nodiscard]] Result<GiftAllocation> allocateGiftsFIFO(const std::vector<GiftGrant>& grants,
                                                       std::vector<BillItem>& lines, const GiftRequests& requested);

}  // namespace tellam::model
