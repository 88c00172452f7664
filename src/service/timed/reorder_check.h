#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/error.h"

namespace tellam::service {

// The texts a reorder of one kind of row answers with.
struct ReorderRefusals {
    const Error& empty;     // no ids at all
    const Error& zero;      // an id 0
    const Error& repeated;  // an id named twice
};

// A reorder list again, as the request rules checked it, so that a caller
// that skips the bound service still cannot write a half order: empty
// first, then walking the list, the first offending id decides.
[[nodiscard]] inline Status CheckReorderIDs(const std::vector<uint64_t>& ids, const ReorderRefusals& refuse) {
    if (ids.empty()) return Fail(refuse.empty);
    std::unordered_set<uint64_t> seen;
    for (uint64_t id : ids) {
        if (id == 0) return Fail(refuse.zero);
        if (!seen.insert(id).second) return Fail(refuse.repeated);
    }
    return Ok();
}

}  // namespace tellam::service
