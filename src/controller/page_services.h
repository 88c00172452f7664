#pragma once

#include <vector>

#include "platform/shell/bound_service.h"

namespace tellam::controller {

// Every bound service the program registers, each bound to no controller:
// the services' and methods' names with their types (MethodTypes), from
// which the build writes the pages' typed client. Its methods are never
// called. The program's own table (app/startup_table.cpp) must bind the same
// methods, which app/container_test.cpp checks.
std::vector<platform::shell::BoundService> PageServices();

}  // namespace tellam::controller
