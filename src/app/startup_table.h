#pragma once

#include <string_view>
#include <vector>

#include "app/container.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::app {

// One start-up call: its place, its name in the trace and the start-up log,
// and the area step it runs.
struct StartupCall {
    int number;
    std::string_view name;
    Status (*run)(Container&);
};

// The start-up calls in the order they run.
const std::vector<StartupCall>& StartupCalls();

// Every bound service in the controller module's order; an area not in this
// build keeps its place with an absent entry.
std::vector<controller::ServiceProvider> BoundServices(Container& c);

}  // namespace tellam::app
