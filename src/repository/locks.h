#pragma once

#include <mutex>

namespace tellam::repository {

// Program-wide locks of the repository layer. Every timed-service state
// change and every settlement of timed services holds TimedSettleMu; every
// write that allocates or voids gift grants holds GiftGrantMu. A writer that
// needs both takes TimedSettleMu first, so that two writers never wait on
// each other in opposite order.
std::mutex& TimedSettleMu();
std::mutex& GiftGrantMu();

}  // namespace tellam::repository
