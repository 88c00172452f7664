#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "model/enums.h"

// The price of a timed service: the arithmetic that turns effective seconds
// and the billing parameters copied onto a service into fen, and the one limit
// rule every set of parameters passes before a service or a template is
// stored. The end of a service freezes the amount this gives and the checkout
// prices the frozen seconds again, refusing to settle when the two differ, so
// everything here is integer arithmetic that gives the same figures on every
// call and every machine.
namespace tellam::model {

inline const Error ErrTimedNegativeSeconds = Error::New("有效时长不能为负数");
inline const Error ErrTimedBillingParamsInvalid = Error::New("计费参数不合法");
inline const Error ErrTimedAmountOutOfRange = Error::New("计费金额超出可表示范围");

// The largest total a service may come to, in fen.
inline constexpr int64_t kTimedTotalAmountMax = 1'000'000'000;

struct TimedBillingParams {
    int64_t InitialMinutes = 0;  // the initial period, covered by the initial fee
    int64_t InitialFee = 0;      // fen, charged for every service, also at 0 seconds
    int64_t UnitMinutes = 0;     // the billing unit beyond the initial period
    int64_t OvertimePrice = 0;   // fen per hour of overtime (not per unit)
    TimedBillingRule Rule;

    bool operator==(const TimedBillingParams&) const = default;
};

struct TimedBillingResult {
    int64_t TotalSeconds = 0;    // the effective seconds priced
    int64_t InitialSeconds = 0;  // InitialMinutes × 60
    int64_t ExcessSeconds = 0;   // beyond the initial period, never below 0
    int64_t BillableUnits = 0;   // charged units of UnitMinutes
    int64_t InitialAmount = 0;   // the initial fee
    int64_t OvertimeAmount = 0;  // the price of the charged units
    int64_t TotalAmount = 0;     // InitialAmount + OvertimeAmount

    bool operator==(const TimedBillingResult&) const = default;
};

// The price of `effectiveSeconds` under `params`. The tests run in a fixed
// order and the first failing one decides: negative seconds
// (ErrTimedNegativeSeconds); parameters outside the wide test, which is
// looser than the limit rule (ErrTimedBillingParamsInvalid); any product that
// would leave 64 bits, or a total above kTimedTotalAmountMax
// (ErrTimedAmountOutOfRange). Overtime is N × UnitMinutes minutes at
// OvertimePrice fen an hour, rounded to the nearest fen with halves up.
[[nodiscard]] Result<TimedBillingResult> ComputeTimedBilling(int64_t effectiveSeconds,
                                                             const TimedBillingParams& params);

// The limit rule for parameters about to be stored: initial minutes 0 to
// 10,080, initial fee 0 to 10,000,000 fen, unit minutes 1 to 1,440, overtime
// price 0 to 10,000,000 fen an hour, rule "floor" or "ceil". Any failure is
// ErrTimedBillingParamsInvalid.
[[nodiscard]] Status validateTimedBillingParams(const TimedBillingParams& params);

// "计时服务 #<id>": the name of a service started without one.
std::string TimedServiceName(uint64_t id);

// The whole seconds from `start` to `end` (the end of an interval, or the
// moment an open one is counted to), truncated; 0 when not positive. Each
// interval is truncated on its own, so two intervals of 1.6 s count 2 s.
int64_t IntervalSeconds(std::chrono::system_clock::time_point start, std::chrono::system_clock::time_point end);

}  // namespace tellam::model
