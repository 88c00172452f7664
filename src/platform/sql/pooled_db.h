#pragma once

#include <memory>

#include "platform/sql/db.h"
#include "platform/sql/pool.h"
#include "platform/sql/wal_checkpointer.h"

namespace tellam::platform::sql {

// The database handle over a pool of backend sessions; both engines use it.
// `checkpoints`: the background checkpoints of a SQLite pool, if any.
std::shared_ptr<DB> NewPooledDB(std::shared_ptr<Pool> pool, std::shared_ptr<WalCheckpointer> checkpoints = nullptr);

}  // namespace tellam::platform::sql
