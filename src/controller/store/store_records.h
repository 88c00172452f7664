#pragma once

// The request and answer of the bound service "Store": the service's
// records, decoded and answered as they are.

#include "service/store/store_service.h"

namespace tellam::controller {

using StoreUpdateRequest = service::StoreUpdateInput;
using service::StoreResponse;

}  // namespace tellam::controller
