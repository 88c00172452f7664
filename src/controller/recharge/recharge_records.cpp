/*
 * Turns the gift lines of a recharge request into the service's input, in the same order, giving
 * up at the first unreadable date.
 */
#include "controller/recharge/recharge_records.h"

#include "model/dates.h"

namespace tellam::controller {

Result<std::vector<service::GiftItemInput>> toGiftItemInputs(const std::vector<RechargeGiftItemInput>& lines) {
    std::vector<service::GiftItemInput> out;
    out.reserve(lines.size());
    for (const auto& l : lines) {
        service::GiftItemInput in;
        in.ItemID = l.ItemID;
        in.Times = l.Times;
        // An empty date leaves ExpireDate at its default, for a permanent gift.
        if (!l.ExpireDate.empty()) {
            auto day = model::ParseDate(l.ExpireDate);
            if (!day) return Fail(ErrRechargeGiftDateInvalid);
            in.ExpireDate = *day;
        }
        out.push_back(in);
    }
    return out;
}

}  // namespace tellam::controller
