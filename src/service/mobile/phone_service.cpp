/*
 * Turns the answers of the desktop services into the smaller records the phone shows. A call goes
 * through one of the interfaces in s_, TL_TRY hands a failure straight back to the caller, and the
 * wanted fields are copied across by a helper or by the method itself. Member reads also take the
 * reading account, whose right is settled once per call and applied to each record in the answer.
 * The class keeps nothing between calls, so its methods need no particular order.
 */
#include "service/mobile/phone_service.h"

#include <string_view>

#include "base/assert.h"
#include "infra/masking/masking.h"

namespace tellam::service {

namespace {

// Applied here as well, however many entries the dashboard returns.
constexpr size_t kMaxRecent = 10;
// Reported for a member without a level, meaning that nothing is taken off.
constexpr int64_t kNoDiscount = 10000;
constexpr std::string_view kWalkIn = "散客";

// Masked unless the account as read for this request may see it.
struct Contact {
    // The right is read once and kept as a flag, so the account is not needed afterwards and all
    // records of one answer are treated alike.
    explicit Contact(const model::Admin& reader) : masked(!reader.CanViewMemberContact) {}
    bool masked;
    std::string Phone(const std::string& v) const { return masked ? infra::masking::Phone(v) : v; }
    std::string Wechat(const std::string& v) const { return masked ? infra::masking::Wechat(v) : v; }
};

// A level ID of 0 means no level, and the name and discount beside it are then ignored. With ID 3
// and Discount 8800 the member gets 8800; with ID 0 the member gets 10000 whatever Discount holds.
std::string LevelName(const MemberInfoResponse& m) { return m.Level.ID != 0 ? m.Level.Name : ""; }
int64_t Discount(const MemberInfoResponse& m) { return m.Level.ID != 0 ? m.Level.Discount : kNoDiscount; }

// ContactMasked travels with the record so that the phone need not infer masking from the text.
// Designated initialisers must follow the order in which the fields are declared, which is why
// CreatedAt stands elsewhere here than in DetailOf.
MobileMemberSummary SummaryOf(const MemberInfoResponse& m, const Contact& contact) {
    return {.ID = m.ID,
            .Nickname = m.Nickname,
            .Phone = contact.Phone(m.Phone),
            .Gender = m.Gender,
            .LevelName = LevelName(m),
            .Discount = Discount(m),
            .Balance = m.Balance,
            .Points = m.Points,
            .LastConsumeAt = m.LastConsumeAt,
            .CreatedAt = m.CreatedAt,
            .ContactMasked = contact.masked};
}

// Any contact field added here has to go through contact as well, or ContactMasked would no longer
// describe the record.
MobileMemberDetail DetailOf(const MemberInfoResponse& m, const Contact& contact) {
    return {.ID = m.ID,
            .CreatedAt = m.CreatedAt,
            .Nickname = m.Nickname,
            .Phone = contact.Phone(m.Phone),
            .WechatID = contact.Wechat(m.WechatID),
            .Gender = m.Gender,
            .Birthday = m.Birthday,
            .LevelName = LevelName(m),
            .Discount = Discount(m),
            .Remark = m.Remark,
            .Balance = m.Balance,
            .TotalRecharge = m.TotalRecharge,
            .TotalGift = m.TotalGift,
            .Points = m.Points,
            .LastRechargeAt = m.LastRechargeAt,
            .LastConsumeAt = m.LastConsumeAt,
            .ContactMasked = contact.masked};
}

// The amounts are passed on as the bill service worked them out; nothing is recomputed, so the two
// cannot disagree.
MobileBillCalculateResponse PricingAnswer(const BillPricing& p) {
    MobileBillCalculateResponse out{.MemberID = p.MemberID,
                                    .TotalAmount = p.TotalAmount,
                                    .DiscountRate = p.DiscountRate,
                                    .DiscountAmt = p.DiscountAmt,
                                    .ReductionAmt = p.ReductionAmt,
                                    .RoundingType = p.RoundingType,
                                    .RoundingAmt = p.RoundingAmt,
                                    .BalancePay = p.BalancePay,
                                    .CashPay = p.CashPay,
                                    .PaidAmount = p.PaidAmount,
                                    .MemberBalance = p.MemberBalance,
                                    .GiftDeductAmt = p.GiftDeductAmt,
                                    .GiftItems = {}};
    // Filled by position: the order must match the fields of the phone's record, as a swap of two
    // integers would still compile.
    for (const auto& g : p.GiftItems) out.GiftItems.push_back({g.ItemID, g.GiftTimes, g.GiftDeductAmt});
    return out;
}

// BalancePay is derived here, whereas a pricing answer brings its own: 8000 paid with 3000 in cash
// gives 5000 from the balance. A bill with no payment channel is reported as cash, and one with
// MemberID 0 gets an empty nickname without looking at Member.
MobileBillCheckoutResponse BillAnswer(const BillResponse& b) {
    MobileBillCheckoutResponse out{.ID = b.ID,
                                   .MemberID = b.MemberID,
                                   .MemberNickname = b.MemberID != 0 ? b.Member.Nickname : "",
                                   .TotalAmount = b.TotalAmount,
                                   .PaidAmount = b.PaidAmount,
                                   .DiscountAmt = b.DiscountAmt,
                                   .ReductionAmt = b.ReductionAmt,
                                   .RoundingAmt = b.RoundingAmt,
                                   .GiftDeductAmt = b.GiftDeductAmt,
                                   .BalancePay = b.PaidAmount - b.CashPay,
                                   .CashPay = b.CashPay,
                                   .PayChannel = b.PayChannel.str().empty()
                                                     ? model::PayChannel(model::PayChannel::kCash)
                                                     : b.PayChannel,
                                   .PreBalance = b.PreBalance,
                                   .PostBalance = b.PostBalance,
                                   .Items = {}};
    for (const auto& line : b.Items) out.Items.push_back({line.ItemName, line.UnitPrice, line.Quantity, line.GiftTimes});
    return out;
}

}  // namespace

// Only the dashboard can make this fail; its error ends the call before anything is built.
Result<MobileHomeResponse> PhoneService::Home(model::TimePoint now) const {
    TL_ASSERT(s_.dashboard);
    auto day = TL_TRY(s_.dashboard->Summary(now));
    MobileHomeResponse out{.StoreName = "",
                           .ConsumeAmount = day.ConsumeAmount,
                           .BillCount = day.BillCount,
                           .MemberTotal = day.MemberTotal,
                           .MemberNew = day.MemberNew,
                           .BalancePayAmount = day.BalancePayAmount,
                           .CardDeductAmount = day.CardDeductAmount,
                           .Trend = {},
                           .Recent = {}};
    for (const auto& d : day.Trend) out.Trend.push_back({d.Date, d.CashDelta});
    // Entries are taken from the front in the order given, so which ones count as newest is up to
    // the dashboard. Of 14 entries ten are copied and the loop stops at the eleventh.
    for (const auto& item : day.Recent) {
        if (out.Recent.size() == kMaxRecent) break;
        // A member with a blank nickname is shown under the walk-in label too, so that no entry
        // appears without a name.
        const bool named = item.MemberID != 0 && !item.Member.Nickname.empty();
        out.Recent.push_back(
            {item.Key, item.Type, item.CreatedAt, item.Amount, named ? item.Member.Nickname : std::string(kWalkIn)});
    }
    // The figures matter; a shop name that cannot be read does not.
    if (s_.stores) {
        // Tested instead of passed to TL_TRY, which would give up the whole answer.
        if (auto store = s_.stores->Get()) out.StoreName = store->Name;
    }
    return out;
}

Result<MobileMemberListResponse> PhoneService::Members(const MemberListQuery& q, const model::Admin& reader) const {
    TL_ASSERT(s_.members);
    auto found = TL_TRY(s_.members->List(q));
    const Contact contact(reader);
    // Total is the service's count and may exceed the rows in List; Page and PageSize echo the
    // query as it came in.
    MobileMemberListResponse out{.Total = found.Total, .Page = q.Page, .PageSize = q.PageSize, .List = {}};
    out.List.reserve(found.List.size());
    for (const auto& m : found.List) out.List.push_back(SummaryOf(m, contact));
    return out;
}

Result<MobileMemberDetail> PhoneService::MemberDetail(uint64_t id, const model::Admin& reader) const {
    TL_ASSERT(s_.members);
    // A failed lookup returns before DetailOf runs, so the caller sees the service's own error.
    return DetailOf(TL_TRY(s_.members->GetByID(id)), Contact(reader));
}

Result<MobileRechargePacksResponse> PhoneService::RechargePacks() const {
    MobileRechargePacksResponse out;
    // No source counts as success with an empty list, not as an error.
    if (!s_.packs) return out;
    const auto packs = TL_TRY(s_.packs->List({}));
    for (const auto& p : packs.List) {
        // The query above sets nothing, so this check is what keeps disabled packs from the phone.
        if (p.Enabled) out.List.push_back({p.ID, p.Name, p.RechargeAmt, p.GiftAmt});
    }
    return out;
}

Result<MobileConsumeItemsResponse> PhoneService::ConsumeItems() const {
    MobileConsumeItemsResponse out;
    if (!s_.items) return out;
    ConsumeItemListQuery q;
    q.Enabled = true;
    const auto items = TL_TRY(s_.items->List(q));
    for (const auto& i : items.List) {
        // Checked again although the query asks for enabled items, so the result holds even with a
        // source that ignores the filter.
        if (i.Enabled) out.List.push_back({i.ID, i.Name, i.NormalPrice, i.MemberPrice, i.ColorKey});
    }
    return out;
}

Result<MobileRechargeResponse> PhoneService::Recharge(const RechargeCreateRequest& in, uint64_t operatorID) const {
    TL_ASSERT(s_.recharges);
    auto done = TL_TRY(s_.recharges->Create(in, operatorID));
    // A reference into done, which must stay alive until the answer is built. The points come from
    // done.Answer, since they are read from there and not from the record.
    const model::Recharge& saved = done.Record;
    return MobileRechargeResponse{saved.ID, saved.RechargeAmt, saved.GiftAmt, saved.PostBalance,
                                  done.Answer.PointsAwarded};
}

Result<MobileBillCalculateResponse> PhoneService::Calculate(const BillCalculateRequest& in) const {
    // An empty answer would read as a price of zero, so a missing source has to be an error here,
    // unlike for packs and items.
    if (!s_.bills) return Fail(ErrNoBillSource);
    return PricingAnswer(TL_TRY(s_.bills->Calculate(in)));
}

// Takes nothing from an earlier Calculate: the request alone goes to the bill service, and the
// answer is built from the bill it returns.
Result<MobileBillCheckoutResponse> PhoneService::Checkout(const BillCheckoutRequest& in,
                                                          uint64_t operatorID) const {
    if (!s_.bills) return Fail(ErrNoBillSource);
    return BillAnswer(TL_TRY(s_.bills->Checkout(in, operatorID)));
}

}  // namespace tellam::service
