#pragma once

// The answer of the bound service "Distribution" is the service's
// (service/distribution/distribution_records.h).

#include "service/distribution/distribution_records.h"

namespace tellam::controller {

using service::DistributionInfoResponse;

}  // namespace tellam::controller
