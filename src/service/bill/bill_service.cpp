/*
 * Prices carts for the till preview and for held orders, and reads bills and held orders through
 * the bill repository. Calculate and SavePendingOrder share one path: quoteCart builds a BillCart
 * from item lines, timed services or a custom amount, and computePricing turns that cart into the
 * amounts to pay. quoteCart relies on snapshotItems and snapshotTimedServices, which copy names
 * and prices into bill lines and add up their sums. A step that fails ends the request with its
 * error, so a held order is stored only after its cart has been priced.
 */
#include "service/bill/bill_service.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "infra/config/keys.h"
#include "model/money.h"
#include "platform/sql/errors.h"

namespace tellam::service {

BillService::BillService(std::shared_ptr<repository::BillRepository> bills,
                         std::shared_ptr<repository::MemberRepository> members,
                         std::shared_ptr<repository::ConsumeItemRepository> items,
                         std::shared_ptr<repository::TimedServiceSource> timed,
                         std::shared_ptr<repository::EmployeeRepository> employees,
                         std::shared_ptr<GiftGrantService> gifts, std::shared_ptr<infra::config::Config> config,
                         const base::Clock& clock)
    : bills_(std::move(bills)),
      members_(std::move(members)),
      items_(std::move(items)),
      timed_(std::move(timed)),
      employees_(std::move(employees)),
      gifts_(std::move(gifts)),
      config_(std::move(config)),
      clock_(clock) {}

Result<BillListResponse> BillService::List(const BillListRequest& q) const {
    // Only 0 is replaced here; other values of page and page size reach the repository as sent.
    auto page = TL_TRY(bills_->List({q.Page == 0 ? 1 : q.Page, q.PageSize == 0 ? 10 : q.PageSize, q.MemberID,
                                     q.Status, q.PayChannel, q.Keyword, q.StartDate, q.EndDate, q.TimesCardID,
                                     false}));
    BillListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& b : page.Rows) out.List.push_back(BillResponse::Of(b));
    return out;
}

Result<model::Bill> BillService::Find(uint64_t id) const {
    auto found = TL_TRY(bills_->FindByID(id));
    // A failed read has already returned its own error above; an empty result is the separate case
    // of a missing bill.
    if (!found) return Fail(ErrBillNotFound);
    return std::move(*found);
}

Result<BillResponse> BillService::GetByID(uint64_t id) const { return BillResponse::Of(TL_TRY(Find(id))); }

// Works in three passes: merge the lines by item id, load and check the items, then price them.
// Lines (item 7, quantity 2), (item 9, quantity 0), (item 7, quantity 1) become item 7 with 3,
// followed by item 9 with 1.
Result<BillService::ItemLines> BillService::snapshotItems(const std::vector<BillCheckoutItemInput>& lines,
                                                          bool member) const {
    struct Merged {
        uint64_t id = 0;
        int64_t quantity = 0;
    };
    std::vector<Merged> merged;
    std::unordered_map<uint64_t, size_t> position;
    for (const auto& line : lines) {
        if (line.ItemID == 0) continue;
        // A quantity below 1 counts as 1, so no line can lower the merged quantity of its item.
        const int64_t quantity = line.Quantity < 1 ? 1 : line.Quantity;
        // The map holds an index into merged, which stays valid when the vector grows. For a new
        // id, merged.size() is the slot the push below fills; for a known id, try_emplace leaves
        // the old index alone.
        auto [it, fresh] = position.try_emplace(line.ItemID, merged.size());
        if (fresh) {
            merged.push_back({line.ItemID, quantity});
        } else {
            merged[it->second].quantity = TL_TRY(model::AddMoney(merged[it->second].quantity, quantity));
        }
    }
    ItemLines out;
    // Reached when there are no lines or all of them carry item id 0: the answer is no lines and a
    // gross of 0, without a repository call.
    if (merged.empty()) return out;

    std::vector<uint64_t> ids;
    ids.reserve(merged.size());
    for (const auto& m : merged) ids.push_back(m.id);
    auto found = TL_TRY(items_->FindByIDs(ids));
    std::unordered_map<uint64_t, model::ConsumeItem> byID;
    for (auto& item : found) {
        // The id is taken before the item is moved, so the map key does not depend on a moved-from
        // object.
        uint64_t id = item.ID;
        byID.emplace(id, std::move(item));
    }
    // Every item is checked before one is priced, which is why byID.at below cannot throw. The
    // error reported belongs to the first bad item in cart order.
    for (const auto& m : merged) {
        auto it = byID.find(m.id);
        if (it == byID.end()) return Fail(ErrConsumeItemNotFound);
        if (!it->second.Enabled) return Fail(ErrConsumeItemDisabled);
    }
    out.items.reserve(merged.size());
    for (const auto& m : merged) {
        const model::ConsumeItem& item = byID.at(m.id);
        model::BillItem line;
        line.ConsumeItemID = item.ID;
        line.ItemName = item.Name;
        line.UnitPrice = member ? item.MemberPrice : item.NormalPrice;
        line.PriceType = model::PriceType(member ? model::PriceType::kMember : model::PriceType::kNormal);
        line.Quantity = m.quantity;
        // The gross is the full price before gifts and discount: 3 at 1200 and 1 at 500 give 3600
        // + 500 = 4100.
        out.gross = TL_TRY(model::AddMoney(out.gross, TL_TRY(model::MulMoney(line.Quantity, line.UnitPrice))));
        out.items.push_back(std::move(line));
    }
    return out;
}

Result<BillService::TimedLines> BillService::snapshotTimedServices(uint64_t memberID,
                                                                   const std::vector<uint64_t>& ids) const {
    if (memberID == 0) return Fail(ErrTimedNeedsMember);
    // Counted as sent: a request of 101 copies of one id is refused too.
    if (ids.size() > kTimedServicesPerBillMax) return Fail(ErrTimedTooMany);
    std::vector<uint64_t> distinct;
    std::unordered_set<uint64_t> seen;
    // Drops id 0 and repeats but keeps the order of first appearance: 5, 0, 5, 8 becomes 5, 8.
    // Without this, a repeated id would be billed twice.
    for (uint64_t id : ids) {
        if (id != 0 && seen.insert(id).second) distinct.push_back(id);
    }
    if (distinct.empty()) return Fail(ErrTimedNotSettleable);

    auto found = TL_TRY(timed_->FindSettleableByIDs(memberID, distinct));
    // All or nothing: one service the repository does not return refuses the whole request, rather
    // than billing the rest.
    if (found.size() != distinct.size()) return Fail(ErrTimedNotSettleable);
    std::unordered_map<uint64_t, const model::TimedService*> byID;
    // The map points into found, so found must neither be resized nor go away while the lines are
    // built.
    for (const auto& s : found) byID.emplace(s.ID, &s);

    TimedLines out;
    for (uint64_t id : distinct) {
        auto it = byID.find(id);
        if (it == byID.end()) return Fail(ErrTimedNotSettleable);
        const model::TimedService& s = *it->second;
        if (s.FinalAmount <= 0) return Fail(ErrTimedNotSettleable);
        // The amount frozen at the end is settled only while the billing
        // rules still give it; anything else means the service changed.
        auto billed = timed_->ComputeTimedBilling(s.FinalSeconds, s.BillingParams());
        if (!billed || billed->TotalAmount != s.FinalAmount) return Fail(ErrTimedNotSettleable);

        model::BillItem line;
        line.ConsumeItemID = 0;
        line.ItemName = s.DisplayName();
        line.UnitPrice = s.FinalAmount;
        line.PriceType = model::PriceType(model::PriceType::kTimed);
        line.Quantity = 1;
        // The source type is what tells timed lines from item lines later: SavePendingOrder keeps
        // as items only the lines where it is empty.
        line.SourceType = model::BillItemSource(model::BillItemSource::kTimedService);
        line.SourceID = s.ID;
        line.SourceDesc = timedServiceSourceDesc(s);
        out.items.push_back(std::move(line));
        // The settlement carries the same frozen amount as the bill line, so the settlements add
        // up to sum.
        out.settlements.push_back({s.ID, s.FinalAmount});
        out.sum = TL_TRY(model::AddMoney(out.sum, s.FinalAmount));
    }
    return out;
}

Result<BillCart> BillService::quoteCart(uint64_t memberID, const std::vector<BillCheckoutItemInput>& lines,
                                        int64_t customAmount, const std::vector<uint64_t>& timedIDs) const {
    BillCart cart;
    if (memberID != 0) {
        auto member = TL_TRY(members_->FindByID(memberID));
        if (!member) return Fail(ErrMemberNotFound);
        cart.member = std::move(*member);
        // A discount outside 1 to kFullRate is ignored, and the rate stays as BillCart initialises
        // it.
        if (cart.member->Level && cart.member->Level->Discount >= 1 && cart.member->Level->Discount <= kFullRate) {
            cart.rate = cart.member->Level->Discount;
        }
    }

    if (lines.empty() && timedIDs.empty()) {
        if (customAmount <= 0) return Fail(ErrCustomAmountRequired);
        cart.totalAmount = cart.grossBase = cart.discountBase = customAmount;
        // A hand-entered amount is what the customer pays: no member discount.
        cart.rate = kFullRate;
        return cart;
    }
    // Reached only with item lines or timed services present. Beside item lines alone, the custom
    // amount is not used.
    if (!timedIDs.empty() && customAmount != 0) return Fail(ErrCustomAmountWithTimed);

    if (!lines.empty()) {
        auto items = TL_TRY(snapshotItems(lines, memberID != 0));
        cart.grossBase = cart.discountBase = items.gross;

        // Gifts need a member, a config and the setting switched on; otherwise the item lines stay
        // at full price and discountBase equals grossBase.
        if (memberID != 0 && config_ && config_->Get(infra::config::keys::PosGiftItemEnabled)) {
            auto grants = TL_TRY(gifts_->AvailableForMember(memberID));
            model::GiftRequests requested;
            for (const auto& line : lines) {
                if (line.ItemID == 0) continue;
                // -1 means no number was given. A negative number from the request becomes 0
                // first, so it cannot be mistaken for "as many as possible". Requests are merged
                // by item id because snapshotItems merged the lines the same way.
                const int64_t ask = line.GiftTimes ? std::max<int64_t>(*line.GiftTimes, 0) : -1;
                auto [it, fresh] = requested.try_emplace(line.ItemID, ask);
                if (fresh) continue;
                // "As many as possible" on any line of the item wins; else the largest.
                if (it->second < 0 || ask < 0) {
                    it->second = -1;
                } else {
                    it->second = std::max(it->second, ask);
                }
            }
            auto gift = TL_TRY(model::allocateGiftsFIFO(grants, items.items, requested));
            if (gift.Total > 0) {
                cart.giftAllocs = std::move(gift.Allocations);
                cart.giftLines = std::move(gift.Lines);
                cart.giftDeductAmt = gift.Total;
                // Gifts lower only the base for the discount, not the gross: with a gross of 5000
                // and gifts of 1200, discountBase is 3800 while totalAmount still counts 5000.
                cart.discountBase = cart.grossBase - gift.Total;
            } else {
                // Uses on items priced 0 are worth nothing: none are spent.
                for (auto& line : items.items) line.GiftTimes = 0;
            }
        }
        // The lines are moved only now, because the gift allocation above works on them and their
        // GiftTimes may still be reset.
        cart.items = std::move(items.items);
    }

    if (!timedIDs.empty()) {
        auto timed = TL_TRY(snapshotTimedServices(memberID, timedIDs));
        cart.items.insert(cart.items.end(), std::make_move_iterator(timed.items.begin()),
                          std::make_move_iterator(timed.items.end()));
        // Timed sums stay out of discountBase. Items of 5000 and timed services of 3000 give a
        // totalAmount of 8000, of which at most 5000 is open to the member discount.
        cart.nonDiscountBase = timed.sum;
        cart.timedSettlements = std::move(timed.settlements);
    }
    cart.totalAmount = TL_TRY(model::AddMoney(cart.grossBase, cart.nonDiscountBase));
    return cart;
}

Result<BillPricing> BillService::Calculate(const BillCalculateRequest& in) const {
    auto cart = TL_TRY(quoteCart(in.MemberID, in.Items, in.TotalAmount, in.TimedServiceIDs));
    auto pricing = TL_TRY(computePricing(cart, in.ReductionAmt, in.RoundingType.ToString()));
    pricing.MemberID = in.MemberID;
    if (cart.member) {
        pricing.MemberBalance = cart.member->Balance;
        // What the member has, never less than nothing: a member whose balance
        // went negative after a recharge cancel is asked to pay it all from
        // outside, not offered a negative balance part.
        pricing.BalancePay = std::min(pricing.PaidAmount, std::max<int64_t>(cart.member->Balance, 0));
        // Both parts add up to the paid amount. For 8000 to pay, a balance of 3000 gives 3000 and
        // 5000; a balance of -500 gives 0 and 8000.
        pricing.CashPay = pricing.PaidAmount - pricing.BalancePay;
    } else {
        pricing.CashPay = pricing.PaidAmount;
    }
    return pricing;
}

Result<PendingOrderResponse> BillService::SavePendingOrder(const PendingOrderSaveRequest& in, uint64_t operatorID,
                                                           const std::string& operatorName) const {
    auto cart = TL_TRY(quoteCart(in.MemberID, in.Items, in.TotalAmount, in.TimedServiceIDs));
    auto pricing = TL_TRY(computePricing(cart, in.ReductionAmt, in.RoundingType.ToString()));

    model::PendingOrder order;
    order.Status = model::PendingOrderStatus(model::PendingOrderStatus::kPending);
    order.MemberID = in.MemberID;
    if (cart.member) order.MemberName = cart.member->Nickname;
    order.Mode = model::PendingOrderMode(model::PendingOrderMode::kItems);
    order.ReductionAmt = in.ReductionAmt;
    order.RoundingType = pricing.RoundingType;
    order.EstimatedAmount = pricing.PaidAmount;
    for (const auto& line : cart.items) {
        // cart.items also holds the timed lines, which are kept by id below instead. The held line
        // records id, name and merged quantity, not the unit price.
        if (line.SourceType.empty()) order.Items.push_back({line.ConsumeItemID, line.ItemName, line.Quantity});
    }
    // Taken from the settlements rather than the request, so repeats and zero ids are already
    // gone.
    for (const auto& s : cart.timedSettlements) order.TimedServiceIDs.push_back(s.ServiceID);
    order.AdminID = operatorID;
    order.AdminName = operatorName;
    // The same test by which quoteCart chooses the custom amount, so the stored mode matches how
    // the estimate was priced. The two conditions must change together.
    if (in.Items.empty() && in.TimedServiceIDs.empty()) {
        order.Mode = model::PendingOrderMode(model::PendingOrderMode::kAmount);
        order.TotalAmount = in.TotalAmount;
    }

    if (in.ID == 0) {
        TL_CHECK(bills_->CreatePendingOrder(order));
        return PendingOrderResponse::Of(order);
    }
    order.ID = in.ID;
    if (auto st = bills_->UpdatePendingOrder(order); !st) {
        // Only the repository's "gone" error gets a message for the operator; other errors pass
        // through as they are.
        if (st.error().Is(repository::ErrPendingOrderGone)) return Fail(ErrPendingOrderNotEditable);
        return Fail(st.error());
    }
    // Answers from the stored order, not the local one: a re-save keeps the first holder, while
    // the local order names the current operator.
    return PendingOrderResponse::Of(TL_TRY(bills_->FindPendingOrderByID(in.ID)));
}

Result<std::vector<PendingOrderResponse>> BillService::ListPendingOrders() const {
    auto orders = TL_TRY(bills_->ListPendingOrders());
    std::vector<PendingOrderResponse> out;
    out.reserve(orders.size());
    for (const auto& o : orders) out.push_back(PendingOrderResponse::Of(o));
    return out;
}

Status BillService::CancelPendingOrder(uint64_t id, uint64_t operatorID) const {
    auto st = bills_->CancelPendingOrder(id, operatorID);
    // The same repository error as in a re-save, but answered with the message for cancelling.
    if (!st && st.error().Is(repository::ErrPendingOrderGone)) return Fail(ErrPendingOrderNotCancelable);
    return st;
}

std::shared_ptr<BillService> NewBillService(std::shared_ptr<repository::BillRepository> bills,
                                            std::shared_ptr<repository::MemberRepository> members,
                                            std::shared_ptr<repository::ConsumeItemRepository> items,
                                            std::shared_ptr<repository::TimedServiceSource> timed,
                                            std::shared_ptr<repository::EmployeeRepository> employees,
                                            std::shared_ptr<GiftGrantService> gifts,
                                            std::shared_ptr<infra::config::Config> config,
                                            const base::Clock& clock) {
    return std::make_shared<BillService>(std::move(bills), std::move(members), std::move(items), std::move(timed),
                                         std::move(employees), std::move(gifts), std::move(config), clock);
}

}  // namespace tellam::service
