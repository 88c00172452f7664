#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/bill.h"

namespace tellam::service {

// The member's habit order of the enabled catalogue: items bought in the
// member's three newest bills (weights 3, 2, 1 by age, times the quantity)
// come first, by score, then by the number of bills holding them, then by
// the newest bill holding them, then by catalogue position; every other item
// follows in catalogue order. Lines of timed services and of items no longer
// enabled are ignored; lines without an item id are matched by exact name.
// Every id of `catalogue` appears exactly once in the result.
std::vector<uint64_t> rankConsumeItemsByHabit(const std::vector<uint64_t>& catalogue,
                                              const std::unordered_set<uint64_t>& enabled,
                                              const std::unordered_map<std::string, uint64_t>& byName,
                                              const std::vector<model::Bill>& newestFirst);

}  // namespace tellam::service
