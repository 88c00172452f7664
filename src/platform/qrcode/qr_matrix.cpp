#include "platform/qrcode/qr_matrix.h"

#include <qrencode.h>

#include <memory>

namespace tellam::platform::qrcode {

Result<QRMatrix> Encode(std::string_view text) {
    if (text.empty()) return Fail("二维码内容不能为空");
    const std::string data(text);
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return Fail(Error::FromErrno("生成二维码失败", errno));
    QRMatrix m;
    m.size = code->width;
    m.rows.reserve(static_cast<std::size_t>(code->width));
    for (int y = 0; y < code->width; ++y) {
        std::string row(static_cast<std::size_t>(code->width), '0');
        // The lowest bit of each byte is the module's colour; the others say
        // what the module is part of.
        for (int x = 0; x < code->width; ++x) row[static_cast<std::size_t>(x)] = (code->data[y * code->width + x] & 1) ? '1' : '0';
        m.rows.push_back(std::move(row));
    }
    return m;
}

}  // namespace tellam::platform::qrcode
