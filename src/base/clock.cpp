/*
 * Supplies the real clock as a stateless object over system_clock, created once on first use even
 * when several threads ask at the same time.
 */
#include "base/clock.h"

namespace tellam::base {
namespace {

class System final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const Clock& SystemClock() {
    static const System clock;
    return clock;
}

}  // namespace tellam::base
