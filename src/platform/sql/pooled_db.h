#pragma once

#include <memory>

#include "platform/sql/db.h"
#include "platform/sql/pool.h"
#include "platform/sql/wal_checkpointer.h"
#include "platform/sql/writer_queue.h"

namespace tellam::platform::sql {

// The database handle over a pool of backend sessions; both engines use it.
// `checkpoints`: the background checkpoints of a SQLite pool, if any;
// `writers`: the turns its transactions take at the write lock (SQLite; a
// MySQL transaction locks rows, not the database), and `shared` how many of
// them may end with one commit.
std::shared_ptr<DB> NewPooledDB(std::shared_ptr<Pool> pool, std::shared_ptr<WalCheckpointer> checkpoints = nullptr,
                                std::shared_ptr<WriterQueue> writers = nullptr, SharedCommits shared = {});

}  // namespace tellam::platform::sql
