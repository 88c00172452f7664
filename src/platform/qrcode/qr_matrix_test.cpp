/*
 * Encodes one long address and checks the matrix's shape and its three corner patterns, then two
 * inputs that must be refused.
 */
#include "platform/qrcode/qr_matrix.h"

#include <gtest/gtest.h>

namespace tellam::platform::qrcode {
namespace {

TEST(QRMatrixTest, EncodesALoginAddressAsASquareWithFinderPatterns) {
    auto m = Encode("http://192.168.1.20:17833/#/t?ticket=" + std::string(43, 'A'));
    ASSERT_TRUE(m) << m.error().Text();
    ASSERT_GE(m->size, 21);
    // Version 1 is 21 modules wide, and each further version adds 4, so 21, 25 and 29 pass while
    // 23 fails.
    EXPECT_EQ((m->size - 17) % 4, 0) << "a QR size is 17 + 4 × version";
    ASSERT_EQ(m->rows.size(), static_cast<std::size_t>(m->size));
    for (const auto& r : m->rows) EXPECT_EQ(r.size(), static_cast<std::size_t>(m->size));
    // The three finder patterns: a dark 7×7 ring with a dark 3×3 heart.
    for (auto [x0, y0] : {std::pair{0, 0}, std::pair{m->size - 7, 0}, std::pair{0, m->size - 7}}) {
        // Rows 0, 1 and 3 of the pattern are its edge, its hollow and the line through its heart.
        EXPECT_EQ(m->rows[y0].substr(x0, 7), "1111111");
        EXPECT_EQ(m->rows[y0 + 1].substr(x0, 7), "1000001");
        EXPECT_EQ(m->rows[y0 + 3].substr(x0, 7), "1011101");
    }
    EXPECT_FALSE(Encode(""));
    EXPECT_FALSE(Encode(std::string(8000, 'x'))) << "beyond the largest version";
}

}  // namespace
}  // namespace tellam::platform::qrcode
