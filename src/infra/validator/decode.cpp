/*
 * Builds the errors and JSON paths for the decoding templates, which extend a path through Child
 * and Element as they descend: "items", index 1 and "itemId" become "items[1].itemId".
 */
#include "infra/validator/decode.h"

#include <fmt/format.h>

namespace tellam::infra::validator::detail {

Error DecodeFailure(std::string_view where, std::string_view what) {
    std::string text = where.empty() ? fmt::format("{}：{}", ErrBadRequest.Text(), what)
                                     : fmt::format("{}：字段 {} {}", ErrBadRequest.Text(), where, what);
    return Error::WithCause(std::move(text), ErrBadRequest);
}

std::string Child(std::string_view where, std::string_view key) {
    return where.empty() ? std::string(key) : fmt::format("{}.{}", where, key);
}

std::string Element(std::string_view where, std::size_t index) { return fmt::format("{}[{}]", where, index); }

// Folds only A to Z; other bytes, those of non-ASCII letters included, must match exactly. Folding
// never changes a length, so unequal sizes settle the answer at once.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace tellam::infra::validator::detail
