#pragma once

#include <cstdint>

#include "base/error.h"
#include "infra/searchkeys/pinyin.h"

namespace tellam::service {

// The outcome of a pinyin backfill: the rows written and, when the run
// stopped early, why.
struct [[nodiscard]] PinyinBackfill {
    int64_t Count = 0;
    Status Outcome = Ok();
};

// Gives every row that `repo.ListMissingPinyin()` lists the search keys of
// its name, in the order listed. The first failed write stops the run: the
// keys only help the search, and a database that refuses one write will
// refuse the next.
template <class Repo>
PinyinBackfill BackfillNamePinyin(const Repo& repo) {
    auto missing = repo.ListMissingPinyin();
    if (!missing) return {0, Fail(missing.error())};
    PinyinBackfill out;
    for (const auto& row : *missing) {
        const auto keys = infra::searchkeys::Index(row.Name);
        if (auto st = repo.UpdatePinyin(row.ID, keys.full, keys.initials); !st) {
            out.Outcome = std::move(st);
            return out;
        }
        ++out.Count;
    }
    return out;
}

}  // namespace tellam::service
