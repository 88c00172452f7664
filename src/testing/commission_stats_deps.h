#pragma once

// The bound commission statistics over a test stack's database.

#include <memory>

#include "base/clock.h"
#include "controller/report/commission_stats_controller.h"
#include "testing/controller_stack.h"
#include "testing/window_fakes.h"

namespace tellam::testing {

// The real service, repositories and checks of `stack`, the given windows
// and clock; no file dialogs unless the caller adds them.
inline controller::CommissionStatsDeps CommissionStatsDepsOn(ControllerStack& stack,
                                                             std::shared_ptr<FakeWindows> windows,
                                                             const base::Clock& clock) {
    auto& db = stack.tdb.db;
    controller::CommissionStatsDeps d;
    d.stats = service::NewCommissionStatsService(repository::NewCommissionStatsRepository(db),
                                                 repository::NewEmployeeRepository(db, base::SystemClock()));
    d.stores = repository::NewStoreRepository(db, base::SystemClock());
    d.guard = stack.guard;
    d.windows = std::move(windows);
    d.validator = stack.validator;
    d.clock = &clock;
    return d;
}

}  // namespace tellam::testing
