#pragma once

#include <vector>

#include "infra/connector/tool.h"

namespace tellam::infra::connector {

// The program's tool catalogue, in the order the tools are registered; the
// tool list answers them sorted by name.
std::vector<Tool> Tools();

}  // namespace tellam::infra::connector
