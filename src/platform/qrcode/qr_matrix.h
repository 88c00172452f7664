#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tellam::platform::qrcode {

// A QR code as its square of modules: `rows[y][x]` is '1' for a dark module.
// The quiet zone around it is the drawer's business.
struct QRMatrix {
    int size = 0;
    std::vector<std::string> rows;
};

// The QR code of `text` (8-bit mode, error correction level M, the smallest
// version it fits); fails for an empty text or one too long for any version.
[[nodiscard]] Result<QRMatrix> Encode(std::string_view text);

}  // namespace tellam::platform::qrcode
