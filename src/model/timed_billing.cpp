#include "model/timed_billing.h"

#include <fmt/format.h>

#include <limits>

namespace tellam::model {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInitialFeeWideMax = 1'000'000'000;

// The test every calculation makes first; wider than the limit rule, so that
// a service stored under older limits still prices.
bool PassesWideTest(const TimedBillingParams& p) {
    return p.InitialMinutes >= 0 && p.InitialFee >= 0 && p.UnitMinutes > 0 && p.OvertimePrice >= 0 &&
           p.Rule.Valid() &&
           p.InitialFee <= kInitialFeeWideMax;
}

}  // namespace

Result<TimedBillingResult> ComputeTimedBilling(int64_t effectiveSeconds, const TimedBillingParams& p) {
    if (effectiveSeconds < 0) return Fail(ErrTimedNegativeSeconds);
    if (!PassesWideTest(p)) return Fail(ErrTimedBillingParamsInvalid);

    TimedBillingResult r;
    r.TotalSeconds = effectiveSeconds;
    // Minutes that pass the limit rule always fit; a row written by hand
    // with more than 64 bits of seconds is out of range, never wrapped.
    if (p.InitialMinutes > kInt64Max / 60) return Fail(ErrTimedAmountOutOfRange);
    r.InitialSeconds = p.InitialMinutes * 60;
    r.ExcessSeconds = effectiveSeconds > r.InitialSeconds ? effectiveSeconds - r.InitialSeconds : 0;

    if (r.ExcessSeconds > 0) {
        if (p.UnitMinutes > kInt64Max / 60) return Fail(ErrTimedAmountOutOfRange);
        const int64_t unit = p.UnitMinutes * 60;
        if (p.Rule == TimedBillingRule::kCeil) {
            if (r.ExcessSeconds > kInt64Max - (unit - 1)) return Fail(ErrTimedAmountOutOfRange);
            r.BillableUnits = (r.ExcessSeconds + unit - 1) / unit;
        } else {
            r.BillableUnits = r.ExcessSeconds / unit;
        }
    }

    if (r.BillableUnits >= 1 && p.OvertimePrice >= 1) {
        const int64_t n = r.BillableUnits;
        if (n > kInt64Max / p.OvertimePrice) return Fail(ErrTimedAmountOutOfRange);
        const int64_t pricePerUnitMinute = p.OvertimePrice * n;
        if (pricePerUnitMinute > kInt64Max / p.UnitMinutes) return Fail(ErrTimedAmountOutOfRange);
        const int64_t fenMinutes = p.UnitMinutes * pricePerUnitMinute;
        if (fenMinutes > kInt64Max - 30) return Fail(ErrTimedAmountOutOfRange);
        // Fen per hour over N × UnitMinutes minutes, to the nearest fen, halves up.
        r.OvertimeAmount = (fenMinutes + 30) / 60;
    }

    r.InitialAmount = p.InitialFee;
    // Both parts are far below the 64-bit limit here: the fee by the wide
    // test, the overtime by the division by 60.
    r.TotalAmount = r.InitialAmount + r.OvertimeAmount;
    if (r.TotalAmount > kTimedTotalAmountMax) return Fail(ErrTimedAmountOutOfRange);
    return r;
}

Status validateTimedBillingParams(const TimedBillingParams& p) {
    const bool ok = p.InitialMinutes >= 0 && p.InitialMinutes <= 10'080 && p.InitialFee >= 0 &&
                    p.InitialFee <= 10'000'000 && p.UnitMinutes >= 1 && p.UnitMinutes <= 1'440 &&
                    p.OvertimePrice >= 0 && p.OvertimePrice <= 10'000'000 &&
                    p.Rule.Valid();
    if (!ok) return Fail(ErrTimedBillingParamsInvalid);
    return Ok();
}

std::string TimedServiceName(uint64_t id) { return fmt::format("{} #{}", "计时服务", id); }

int64_t IntervalSeconds(std::chrono::system_clock::time_point start, std::chrono::system_clock::time_point end) {
    if (end <= start) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(end - start).count();
}

}  // namespace tellam::model
