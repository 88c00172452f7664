/*
 * Checks the pricing of timed services in three ways: tables of hand-worked prices and refusals, a
 * comparison of random parameters with a separate 128-bit calculation, and the limits accepted
 * before storing. The last two tests cover the record side, where TimedService and
 * TimedServiceTemplate supply the seconds and parameters that ComputeTimedBilling() takes. Money
 * is in fen and time in seconds, while the parameters count minutes, so many expected values carry
 * a factor of 60.
 */
#include "model/timed_billing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/timed_service.h"
#include "model/timed_service_template.h"

namespace tellam::model {
namespace {

using namespace std::chrono_literals;

// The largest count of seconds the interface can take, used to push the arithmetic against its
// 64-bit guards.
constexpr int64_t kMaxI64 = std::numeric_limits<int64_t>::max();

// Takes the rule as text so that a test can also pass one that is not valid, such as "Floor".
// Cases that leave it out are priced under floor.
TimedBillingParams Params(int64_t initialMinutes, int64_t initialFee, int64_t unitMinutes, int64_t overtimePrice,
                          std::string_view rule = TimedBillingRule::kFloor) {
    return {initialMinutes, initialFee, unitMinutes, overtimePrice, TimedBillingRule(rule)};
}

// The last three fields are the expected results; total includes the initial fee, while overtime
// does not.
struct PriceCase {
    std::string name;
    int64_t seconds;
    TimedBillingParams params;
    int64_t units;
    int64_t overtime;
    int64_t total;
};

TEST(ComputeTimedBilling, PricesTheWorkedExamplesAndRoundsHalvesUp) {
    const auto floor = Params(60, 3000, 30, 2000, TimedBillingRule::kFloor);
    const auto ceil = Params(60, 3000, 30, 2000, TimedBillingRule::kCeil);
    // With these shared parameters one unit costs 30 × 2000 / 60 = 1000 fen. At 5401 s the excess
    // is 1801 s: floor gives 1801 / 1800 = 1 unit, ceil gives (1801 + 1799) / 1800 = 2. The
    // one-minute cases pin the rounding: (29 + 30) / 60 = 0, (30 + 30) / 60 = 1, (89 + 30) / 60 =
    // 1 and (90 + 30) / 60 = 2.
    const std::vector<PriceCase> cases = {
        {"floor at 0 s: the initial fee at once", 0, floor, 0, 0, 3000},
        {"ceil at 0 s", 0, ceil, 0, 0, 3000},
        {"floor at the end of the initial hour", 3600, floor, 0, 0, 3000},
        {"ceil at the end of the initial hour", 3600, ceil, 0, 0, 3000},
        {"floor one second over: no whole unit", 3601, floor, 0, 0, 3000},
        {"ceil one second over: a started unit", 3601, ceil, 1, 1000, 4000},
        {"floor one whole unit", 5400, floor, 1, 1000, 4000},
        {"ceil one whole unit", 5400, ceil, 1, 1000, 4000},
        {"floor one second into the second unit", 5401, floor, 1, 1000, 4000},
        {"ceil one second into the second unit", 5401, ceil, 2, 2000, 5000},
        {"29 fen an hour for a minute rounds to 0", 60, Params(0, 0, 1, 29), 1, 0, 0},
        {"30 fen an hour for a minute: the half rounds up", 60, Params(0, 0, 1, 30), 1, 1, 1},
        {"89 fen an hour for a minute rounds to 1", 60, Params(0, 0, 1, 89), 1, 1, 1},
        {"90 fen an hour for a minute: the half rounds up to 2", 60, Params(0, 0, 1, 90), 1, 2, 2},
        {"no overtime price: units still counted", 7200, Params(0, 500, 30, 0), 4, 0, 500},
        {"no initial period under ceil: the first second is a unit", 1, Params(0, 0, 15, 400, "ceil"), 1, 100, 100},
        {"the largest fee without overtime", 0, Params(60, 1'000'000'000, 30, 0), 0, 0, 1'000'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ComputeTimedBilling(c.seconds, c.params);
        // Must be an ASSERT: the lines below read the result through r, which holds no value after
        // a failure.
        ASSERT_TRUE(r) << r.error().Text();
        EXPECT_EQ(r->TotalSeconds, c.seconds);
        EXPECT_EQ(r->InitialSeconds, c.params.InitialMinutes * 60);
        EXPECT_EQ(r->ExcessSeconds, std::max<int64_t>(0, c.seconds - c.params.InitialMinutes * 60));
        EXPECT_EQ(r->BillableUnits, c.units);
        EXPECT_EQ(r->InitialAmount, c.params.InitialFee);
        EXPECT_EQ(r->OvertimeAmount, c.overtime);
        EXPECT_EQ(r->TotalAmount, c.total);
    }
}

struct FailCase {
    std::string name;
    int64_t seconds;
    TimedBillingParams params;
    // A reference is enough because the errors named in the table are namespace-scope constants
    // that outlive it.
    const Error& want;
};

TEST(ComputeTimedBilling, RefusesInTheOrderOfItsTests) {
    // The first row breaks every later test as well, so it passes only while the sign of the
    // seconds is looked at first. The overflow rows each aim at a different guard. For the minute
    // price times the unit, kMaxI64 / 2 seconds make about 7.7e10 units; times 1,000,000 fen that
    // still fits, and only the second factor of 1,000,000 goes beyond 64 bits.
    const std::vector<FailCase> cases = {
        {"negative seconds come first, even with bad parameters", -1, Params(-1, -1, 0, -1, "x"),
         ErrTimedNegativeSeconds},
        {"negative initial minutes", 0, Params(-1, 0, 30, 0), ErrTimedBillingParamsInvalid},
        {"negative fee", 0, Params(0, -1, 30, 0), ErrTimedBillingParamsInvalid},
        {"unit of 0 minutes", 0, Params(0, 0, 0, 0), ErrTimedBillingParamsInvalid},
        {"negative overtime price", 0, Params(0, 0, 30, -1), ErrTimedBillingParamsInvalid},
        {"a rule in capitals", 0, Params(0, 0, 30, 0, "Floor"), ErrTimedBillingParamsInvalid},
        {"no rule", 0, Params(0, 0, 30, 0, ""), ErrTimedBillingParamsInvalid},
        {"a fee above the cap, even at 0 s", 0, Params(0, 1'000'000'001, 30, 0), ErrTimedBillingParamsInvalid},
        {"one fen of overtime above the total cap", 60, Params(0, 1'000'000'000, 1, 60), ErrTimedAmountOutOfRange},
        {"ceil: the started unit would leave 64 bits", kMaxI64, Params(0, 0, 1, 0, "ceil"), ErrTimedAmountOutOfRange},
        {"units times the price leave 64 bits", kMaxI64, Params(0, 0, 1, 1'000'000'000'000), ErrTimedAmountOutOfRange},
        {"the minute price times the unit leaves 64 bits", kMaxI64 / 2, Params(0, 0, 1'000'000, 1'000'000),
         ErrTimedAmountOutOfRange},
        {"within 64 bits but far above the total cap", kMaxI64, Params(0, 0, 1, 1), ErrTimedAmountOutOfRange},
        {"initial minutes beyond 64 bits of seconds", 0, Params(kMaxI64, 0, 30, 0), ErrTimedAmountOutOfRange},
        {"a unit beyond 64 bits of seconds", 10, Params(0, 0, kMaxI64, 0), ErrTimedAmountOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ComputeTimedBilling(c.seconds, c.params);
        ASSERT_FALSE(r) << "total " << r->TotalAmount;
        // Compares the identity of the error and not its text, so rewording a message does not
        // break the test.
        EXPECT_TRUE(r.error().SameIdentity(c.want)) << r.error().Text();
    }
}

// The price the rules mean, worked out in 128 bits; -1 when it is above the cap.
int64_t Expected(int64_t seconds, const TimedBillingParams& p) {
    using I = __int128;
    // Widening each operand before the arithmetic matters: a product formed in int64_t would
    // already have overflowed by the time it was converted.
    const I excess = std::max<I>(0, I(seconds) - I(p.InitialMinutes) * 60);
    const I unit = I(p.UnitMinutes) * 60;
    // Counting started units must itself fit in 64 bits.
    if (p.Rule == TimedBillingRule::kCeil && excess > 0 && excess + unit - 1 > kMaxI64) return -1;
    // Adding unit - 1 before dividing counts a started unit as whole: with a unit of 1800 s, an
    // excess of 1 s gives 1800 / 1800 = 1, and an excess of 0 gives 1799 / 1800 = 0.
    const I units = p.Rule == TimedBillingRule::kCeil ? (excess + unit - 1) / unit : excess / unit;
    const I total = I(p.InitialFee) + (I(p.UnitMinutes) * p.OvertimePrice * units + 30) / 60;
    // The 64-bit guards on the price products need no counterpart here. A product beyond 64 bits
    // is still above 1.5e17 after the division by 60, far over the cap of 1,000,000,000, so it
    // ends as -1 as well.
    return total > kTimedTotalAmountMax ? -1 : static_cast<int64_t>(total);
}

TEST(ComputeTimedBilling, HoldsItsInvariantsOverParametersWithinTheLimitRule) {
    // A fixed seed makes a failing case repeatable with the same compiler and standard library;
    // how the distribution maps the raw numbers is left to the library.
    std::mt19937_64 gen(20260310);
    auto in = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(gen); };
    // Seconds from the first minutes up to the largest the type holds.
    std::vector<int64_t> seconds = {0, 1, 59, 60, 61, 3599, 3600, 3601, 86'400, 604'800, 604'801,
                                    31'536'000, 3'153'600'000, kMaxI64 / 60, kMaxI64 - 1, kMaxI64};
    for (int i = 0; i < 2000; ++i) {
        const auto floor = Params(in(0, 10'080), in(0, 10'000'000), in(1, 1'440), in(0, 10'000'000));
        // Guards the generator: if the limit rule is tightened without changing the ranges above,
        // the test stops here and not in the price checks.
        ASSERT_TRUE(validateTimedBillingParams(floor));
        // Copying keeps all other parameters equal, so a difference between the two prices can
        // come only from the rule.
        auto ceil = floor;
        ceil.Rule = TimedBillingRule(TimedBillingRule::kCeil);
        std::vector<int64_t> probes = seconds;
        // Ten days are 864,000 s and the longest initial period is 604,800 s, so these probes can
        // fall on either side of its end.
        for (int k = 0; k < 8; ++k) probes.push_back(in(0, 10 * 86'400));
        // The exact end of the initial period and the second after it are where overtime begins.
        probes.push_back(floor.InitialMinutes * 60);
        probes.push_back(floor.InitialMinutes * 60 + 1);
        // The checks on growing prices compare each probe with the ones before it, so they mean
        // something only in ascending order.
        std::sort(probes.begin(), probes.end());

        int64_t lastFloor = 0, lastCeil = 0;
        bool floorOut = false, ceilOut = false;
        for (int64_t s : probes) {
            SCOPED_TRACE(::testing::Message() << "case " << i << " at " << s << " s, unit " << floor.UnitMinutes
                                            << " min, " << floor.OvertimePrice << " fen/h");
            auto f = ComputeTimedBilling(s, floor);
            auto c = ComputeTimedBilling(s, ceil);
            // The parameters passed the limit rule and no probe is negative, so a total out of
            // range is the one failure left.
            for (const auto* r : {&f, &c}) {
                if (!*r) { EXPECT_TRUE(r->error().SameIdentity(ErrTimedAmountOutOfRange)) << r->error().Text(); }
            }
            // A refusal is turned into -1 to match Expected(), so this also checks that the
            // function refuses exactly when the reference does.
            EXPECT_EQ(f ? f->TotalAmount : -1, Expected(s, floor));
            EXPECT_EQ(c ? c->TotalAmount : -1, Expected(s, ceil));
            // Out of range stays out of range as the seconds grow.
            if (floorOut) { EXPECT_FALSE(f); }
            if (ceilOut) { EXPECT_FALSE(c); }
            // Updated after the checks above, so those compare this probe with the previous one.
            floorOut = !f;
            ceilOut = !c;
            if (f) {
                EXPECT_GE(f->TotalAmount, lastFloor);
                lastFloor = f->TotalAmount;
                if (s <= floor.InitialMinutes * 60) { EXPECT_EQ(f->TotalAmount, floor.InitialFee); }
            }
            if (c) {
                EXPECT_GE(c->TotalAmount, lastCeil);
                lastCeil = c->TotalAmount;
                if (f) { EXPECT_GE(c->TotalAmount, f->TotalAmount); }
                if (s <= ceil.InitialMinutes * 60) { EXPECT_EQ(c->TotalAmount, ceil.InitialFee); }
            }
            // Read the other way round: whenever ceil can be priced, floor can be too, because
            // ceil never counts fewer units.
            if (!f) { EXPECT_FALSE(c) << "ceil charges no less than floor"; }
        }
    }
}

TEST(ValidateTimedBillingParams, AcceptsExactlyTheLimits) {
    struct Case {
        TimedBillingParams params;
        bool ok;
    };
    // Two rows sit on the lower and upper limits together and must pass. Each refused row breaks a
    // single rule, the numeric ones by one step, so a bound that moves by one shows up as its own
    // failing row.
    const std::vector<Case> cases = {
        {Params(0, 0, 1, 0, "floor"), true},
        {Params(10'080, 10'000'000, 1'440, 10'000'000, "ceil"), true},
        {Params(-1, 0, 1, 0), false},
        {Params(10'081, 0, 1, 0), false},
        {Params(0, -1, 1, 0), false},
        {Params(0, 10'000'001, 1, 0), false},
        {Params(0, 0, 0, 0), false},
        {Params(0, 0, 1'441, 0), false},
        {Params(0, 0, 1, -1), false},
        {Params(0, 0, 1, 10'000'001), false},
        {Params(0, 0, 1, 0, "round"), false},
        {Params(0, 0, 1, 0, "Ceil"), false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The rows have no names, so the index is what identifies a failing one.
        SCOPED_TRACE(i);
        auto st = validateTimedBillingParams(cases[i].params);
        EXPECT_EQ(bool(st), cases[i].ok);
        if (!st) { EXPECT_TRUE(st.error().SameIdentity(ErrTimedBillingParamsInvalid)); }
    }
}

TEST(TimedServiceRecord, CountsEffectiveSecondsByStatusAndIntervalsTruncated) {
    // A fixed instant keeps the test independent of the clock.
    const TimePoint t0 = TimePoint{} + std::chrono::seconds(1'773'100'000);
    TimedService s;
    // Different values on purpose: the result shows which of the two fields EffectiveSeconds()
    // read.
    s.AccumulatedSeconds = 100;
    s.FinalSeconds = 42;

    s.Status = TimedServiceStatus(TimedServiceStatus::kRunning);
    s.ActiveStartedAt = t0;
    // 100 closed seconds plus 1.6 s cut to 1 give 101.
    EXPECT_EQ(s.EffectiveSeconds(t0 + 1600ms), 101) << "the open interval truncated";
    EXPECT_EQ(s.EffectiveSeconds(t0 - 5s), 100) << "an open interval after now adds nothing";
    s.ActiveStartedAt.reset();
    EXPECT_EQ(s.EffectiveSeconds(t0 + 1h), 100);
    // A negative cache can only come from a damaged row; the count stops at 0 so that pricing does
    // not refuse it as negative.
    s.AccumulatedSeconds = -5;
    EXPECT_EQ(s.EffectiveSeconds(t0), 0);

    s.Status = TimedServiceStatus(TimedServiceStatus::kPaused);
    EXPECT_EQ(s.EffectiveSeconds(t0), 0);
    s.AccumulatedSeconds = 100;
    // A start time left on a paused row must be ignored, since the status decides before the field
    // is looked at.
    s.ActiveStartedAt = t0;
    EXPECT_EQ(s.EffectiveSeconds(t0 + 1h), 100) << "a paused service does not count on";

    s.Status = TimedServiceStatus(TimedServiceStatus::kEnded);
    // The row still holds 100 accumulated seconds and a start an hour ago, yet the answer is
    // FinalSeconds.
    EXPECT_EQ(s.EffectiveSeconds(t0 + 1h), 42) << "the frozen seconds, whatever else the row says";

    EXPECT_EQ(IntervalSeconds(t0, t0 + 1600ms), 1);
    EXPECT_EQ(IntervalSeconds(t0, t0 + 999ms), 0);
    // An end before the start gives 0 and not -1, so such an interval cannot reduce a sum.
    EXPECT_EQ(IntervalSeconds(t0 + 1s, t0), 0);
}

TEST(TimedServiceRecord, NamesParamsAndActivity) {
    TimedService s;
    s.ID = 7;
    // ServiceName is still empty here, so the name is made from the ID.
    EXPECT_EQ(s.DisplayName(), "计时服务 #7");
    EXPECT_EQ(TimedServiceName(12), "计时服务 #12");
    s.ServiceName = "台球";
    EXPECT_EQ(s.DisplayName(), "台球");

    s.InitialMinutes = 60;
    s.InitialFee = 3000;
    s.UnitMinutes = 30;
    s.OvertimePrice = 2000;
    s.BillingRule = TimedBillingRule(TimedBillingRule::kCeil);
    EXPECT_EQ(s.BillingParams(), Params(60, 3000, 30, 2000, "ceil"));
    TimedServiceTemplate t;
    t.InitialMinutes = 60;
    t.InitialFee = 3000;
    t.UnitMinutes = 30;
    t.OvertimePrice = 2000;
    t.BillingRule = TimedBillingRule(TimedBillingRule::kCeil);
    // Templates and services must hand over equal parameters for equal fields, or a service would
    // be priced differently from its template.
    EXPECT_EQ(t.BillingParams(), s.BillingParams());

    // Only the first element spells out std::pair: the list's type is deduced from it, and the
    // other braces convert to that type.
    for (auto [status, active] : {std::pair{"running", true}, {"paused", true}, {"ended", false}}) {
        s.Status = TimedServiceStatus(status);
        EXPECT_EQ(s.IsActive(), active) << status;
    }
}

}  // namespace
}  // namespace tellam::model
