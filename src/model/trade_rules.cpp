/*
 * Works out what a trade counts for, scales and splits commissions, and measures how much of a
 * trade its reversal undoes. Actual() picks the amount by trade type and feeds both ActualAmount()
 * and ReversalRatioBp(). Sums and products run in 128 bits and are brought back to 64 only at the
 * end, so intermediate steps cannot wrap. The functions share no state.
 */
#include "model/trade_rules.h"

#include <limits>

namespace tellam::model {
namespace {

using Wide = __int128;
using UWide = unsigned __int128;

constexpr int64_t kFullBp = 10000;

int64_t Saturate(Wide v) {
    if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// |v| without the overflow of negating INT64_MIN.
UWide Magnitude(int64_t v) { return v < 0 ? UWide(0) - UWide(Wide(v)) : UWide(v); }

// Balance is subtracted because a payment from it is a negative delta: cash 3000, balance -5000
// and gift 1000 give 9000. For a cancel or refund, a nonzero card delta marks a count-card bill
// and replaces the money parts.
Wide Actual(const Trade& t) {
    const Wide cash = t.CashDelta, balance = t.BalanceDelta, gift = t.GiftDelta;
    const auto& type = t.Type;
    if (type == TradeAction::kConsume) return cash - balance + gift;
    if (type == TradeAction::kConsumeCancel) return t.CardDelta != 0 ? Wide(t.CardDelta) : cash - balance + gift;
    // A money refund gives nothing back of the gift uses.
    if (type == TradeAction::kRefund) return t.CardDelta != 0 ? Wide(t.CardDelta) : cash - balance;
    if (type == TradeAction::kRecharge || type == TradeAction::kRechargeCancel ||
        type == TradeAction::kTimesCardOpen)
        return cash;
    if (type == TradeAction::kTimesCardConsume) return t.CardDelta;
    return 0;
}

UWide WideMagnitude(Wide v) { return v < 0 ? UWide(0) - UWide(v) : UWide(v); }

}  // namespace

int64_t ActualAmount(const Trade& t) { return Saturate(Actual(t)); }

bool IsReversal(const Trade& t) { return t.Type.IsReversal(); }

bool SupportsCommission(const Trade& t) {
    const auto& type = t.Type;
    return type == TradeAction::kConsume || type == TradeAction::kRecharge || type == TradeAction::kTimesCardOpen ||
           type == TradeAction::kTimesCardConsume;
}

// Adding half the divisor to the magnitude rounds halves away from zero: 12345 at 250 bp is
// 308.625 and gives 309, and -12345 gives -309.
int64_t ScaleByBp(int64_t amount, int64_t bp) {
    // Both magnitudes are below 2^63, so their product stays below 2^126.
    const UWide magnitude = (Magnitude(amount) * Magnitude(bp) + kFullBp / 2) / kFullBp;
    const bool negative = (amount < 0) != (bp < 0);
    return Saturate(negative ? -Wide(magnitude) : Wide(magnitude));
}

std::vector<int64_t> SplitCommission(int64_t total, std::span<const uint64_t> employeeIDs,
                                     std::span<const int64_t> sharesBp) {
    if (employeeIDs.size() != sharesBp.size() || employeeIDs.empty()) return {};
    const Wide whole = Wide(Magnitude(total));
    std::vector<Wide> parts(employeeIDs.size());
    Wide sum = 0;
    size_t chosen = 0;
    // Total 1000 with shares 3333, 3333 and 3334 gives 333 each; the 1 left over goes to the
    // third, making 334.
    for (size_t i = 0; i < parts.size(); ++i) {
        // |total| < 2^64 and |share| <= 2^63: the product fits in 127 bits.
        parts[i] = whole * Wide(sharesBp[i]) / kFullBp;
        sum += parts[i];
        if (i > 0 && (sharesBp[i] > sharesBp[chosen] ||
                      (sharesBp[i] == sharesBp[chosen] && employeeIDs[i] < employeeIDs[chosen])))
            chosen = i;
    }
    // Makes the parts add up to the whole even when the shares do not reach 10000: 1000 at 3000
    // and 2000 becomes 800 and 200.
    parts[chosen] += whole - sum;
    std::vector<int64_t> out;
    out.reserve(parts.size());
    for (Wide p : parts) out.push_back(Saturate(total < 0 ? -p : p));
    return out;
}

int64_t ReversalRatioBp(const Trade* source, const Trade* reversal) {
    if (source == nullptr || reversal == nullptr) return 0;
    const auto& type = reversal->Type;
    if (type == TradeAction::kConsumeCancel || type == TradeAction::kRechargeCancel) return kFullBp;
    if (type != TradeAction::kRefund) return 0;
    // Magnitudes are compared, so a refund's opposite sign does not matter, and they are taken
    // before saturation. A refund of -1 against 3 gives 3333.
    const UWide s = WideMagnitude(Actual(*source)), r = WideMagnitude(Actual(*reversal));
    if (s == 0 || r == 0) return 0;
    // r < 2^66, so r × 10000 stays far inside 128 bits.
    const UWide ratio = r * kFullBp / s;
    return ratio > UWide(kFullBp) ? kFullBp : int64_t(ratio);
}

}  // namespace tellam::model
