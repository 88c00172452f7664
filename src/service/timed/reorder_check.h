#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/error.h"

namespace tellam::service {

// A reorder of any kind of row named no ids at all.
inline const Error ErrReorderListEmpty = Error::New("排序列表不能为空");

// The texts a reorder of one kind of row answers with besides that.
struct ReorderRefusals {
    const Error& zero;      // an id 0
    const Error& repeated;  // an id named twice
};

// A reorder list again, as the request rules checked it, so that a caller
// that skips the bound service still cannot write a half order: empty
// first, then walking the list, the first offending id decides.
[[nodiscard]] inline Status CheckReorderIDs(const std::vector<uint64_t>& ids, const ReorderRefusals& refuse) {
    if (ids.empty()) return Fail(ErrReorderListEmpty);
    std::unordered_set<uint64_t> seen;
    for (uint64_t id : ids) {
        if (id == 0) return Fail(refuse.zero);
        if (!seen.insert(id).second) return Fail(refuse.repeated);
    }
    return Ok();
}

}  // namespace tellam::service
