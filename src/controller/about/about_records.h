#pragma once

// The answer of the bound service "About" is the service's
// (service/about/about_records.h).

#include "service/about/about_records.h"

namespace tellam::controller {

using service::AboutProduct;
using service::AboutResponse;
using service::AboutRuntime;
using service::AboutSupport;

}  // namespace tellam::controller
