#pragma once

#include <cstdint>

#include "base/error.h"

// Checked arithmetic of fen. The desktop's request rules keep amounts small,
// but the phone API prices carts without them, and a wrapped sum would show
// (and charge) a figure nobody entered.
namespace tellam::model {

inline const Error ErrAmountOutOfRange = Error::New("金额超出可处理范围");

[[nodiscard]] inline Result<int64_t> AddMoney(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return Fail(ErrAmountOutOfRange);
    return out;
}

[[nodiscard]] inline Result<int64_t> SubMoney(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return Fail(ErrAmountOutOfRange);
    return out;
}

[[nodiscard]] inline Result<int64_t> MulMoney(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return Fail(ErrAmountOutOfRange);
    return out;
}

}  // namespace tellam::model
