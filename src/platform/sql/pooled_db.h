#pragma once

#include <memory>

#include "platform/sql/db.h"
#include "platform/sql/pool.h"

namespace tellam::platform::sql {

// The database handle over a pool of backend sessions; both engines use it.
std::shared_ptr<DB> NewPooledDB(std::shared_ptr<Pool> pool);

}  // namespace tellam::platform::sql
