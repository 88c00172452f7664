#pragma once

// The requests and answers of the bound service "Points": the points
// service's (service/points/points_records.h), which takes the requests as
// they are.

#include "service/points/points_records.h"

namespace tellam::controller {

using service::PointAddRequest;
using service::PointAddResponse;
using service::PointAdminResponse;
using service::PointDeductRequest;
using service::PointDeductResponse;
using service::PointListRequest;
using service::PointListResponse;
using service::PointRecordResponse;

}  // namespace tellam::controller
