#pragma once

#include <cstddef>
#include <cstdint>

// The character table behind the pinyin keys. Its definition is generated at
// build time (tools/pinyin_table_gen.cpp) from the Unihan readings that the
// system's Unicode data ships, so it is never edited by hand.
namespace tellam::infra::searchkeys::table {

// The longest toneless reading ("zhuang", "shuang") has six letters.
inline constexpr size_t kMaxReading = 6;

// A run of consecutive code points that all have a reading; the readings of
// the run are kReadings[offset] .. kReadings[offset + count - 1].
struct Run {
    char32_t first;
    uint32_t count;
    uint32_t offset;
};

// Sorted by `first`, runs never touch or overlap.
extern const Run kRuns[];
extern const size_t kRunCount;

// For each character of every run, the index of its reading in kSyllables.
extern const uint16_t kReadings[];

// Distinct toneless readings in lower-case ASCII ("v" for ü), NUL-terminated.
extern const char kSyllables[][kMaxReading + 1];
extern const size_t kSyllableCount;

}  // namespace tellam::infra::searchkeys::table
