/*
 * Table-driven checks of the receipt byte stream and of the text functions beneath it. Command
 * cases each run on a fresh document and compare its whole buffer as hex, so a stray byte fails as
 * surely as a missing one. The text cases call the width, truncation, wrapping and encoding
 * functions directly, without a document.
 */
#include "infra/printer/document.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "infra/printer/receipt_text.h"

namespace tellam::infra::printer {
namespace {

// Reading each byte as unsigned matters: a negative char would give a negative index into the
// digits. 0x1B becomes "1B", with one space between bytes and none at the ends.
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// `hex` is everything `write` leaves in the buffer, in Hex's format: upper case, single spaces.
struct CommandCase {
    const char* name;
    std::function<void(Document&)> write;
    std::string hex;
};

TEST(DocumentTest, CommandsAppendTheirBytesWithClamps) {
    // In "size clamped", 0 by 9 becomes 1 by 8, so the byte is 0 * 16 + 7 = 07. In "pair joins
    // lines", "a b" takes 3 columns and "c" one, leaving 32 - 3 - 1 = 28 spaces.
    const CommandCase cases[] = {
        {"init", [](Document& d) { d.Init(); }, "1B 40 1C 26"},
        {"align centre", [](Document& d) { d.Align(Alignment::Center); }, "1B 61 01"},
        {"align right", [](Document& d) { d.Align(Alignment::Right); }, "1B 61 02"},
        {"align unknown value", [](Document& d) { d.Align(uint8_t{7}); }, "1B 61 00"},
        {"bold", [](Document& d) { d.Bold(true).Bold(false); }, "1B 45 01 1B 45 00"},
        {"size clamped", [](Document& d) { d.TextSize(0, 9); }, "1D 21 07"},
        {"size 2x2", [](Document& d) { d.TextSize(2, 2); }, "1D 21 11"},
        {"size 1x2", [](Document& d) { d.TextSize(1, 2); }, "1D 21 01"},
        {"double size", [](Document& d) { d.DoubleSize(true).DoubleSize(false); }, "1D 21 11 1D 21 00"},
        {"feed above", [](Document& d) { d.Feed(300); }, "1B 64 FF"},
        {"feed below", [](Document& d) { d.Feed(-1); }, "1B 64 00"},
        {"cut", [](Document& d) { d.Cut(); }, "1D 56 42 00"},
        // CR dropped, LF kept, tab a space, final LF; an emoji becomes "?".
        {"line cleaned", [](Document& d) { d.Line("a\rb\nc\td"); }, "61 62 0A 63 20 64 0A"},
        {"line emoji", [](Document& d) { d.Line("中\xF0\x9F\x98\x80!"); }, "D6 D0 3F 21 0A"},
        {"pair joins lines", [](Document& d) { d.Pair("a\nb", "c"); }, Hex("a b" + Spaces(28) + "c\n")},
        {"divider unprintable", [](Document& d) { d.Divider('\x01'); }, Hex(std::string(32, '-') + "\n")},
    };
    for (const auto& c : cases) {
        Document d(PaperWidth{58});
        c.write(d);
        EXPECT_EQ(Hex(d.Bytes()), c.hex) << c.name;
    }
}

TEST(DocumentTest, PaperWidthGivesColumnsAndAnythingElseIs58) {
    EXPECT_EQ(Document(PaperWidth{0}).Columns(), 32);
    EXPECT_EQ(Document(PaperWidth{72}).Columns(), 32);
    EXPECT_EQ(Document(PaperWidth{58}).Columns(), 32);
    EXPECT_EQ(Document(PaperWidth{80}).Columns(), 48);
    EXPECT_EQ(Hex(Document(PaperWidth{80}).Divider('=').Bytes()), Hex(std::string(48, '=') + "\n"));
}

// The order of the tests in runeWidth decides several of these: a combining accent is both a mark
// and Ambiguous, and has to count 0 rather than 2.
TEST(ReceiptTextTest, WidthsFollowTheRulesInOrder) {
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"abc", 3},
        {"\x01\x7f", 0},
        {"中文", 4},
        {"\xC3\x97", 2},              // × Ambiguous
        {"\xC2\xB7", 2},              // · Ambiguous
        {"\xEF\xBC\x9A", 2},          // ： Fullwidth
        {"e\xCC\x81", 1},             // U+0301 combining acute: Mn before Ambiguous
        {"\xE2\x9D\xA4\xEF\xB8\x8F", 2},  // ❤ (U+2764, symbol range) + U+FE0F: Mn
        {"\xE2\x80\x8B", 0},          // U+200B zero-width space: Cf
        {"\xD0\x96", 2},              // Cyrillic Ж: Ambiguous
        {"\xD7\x90", 1},              // Hebrew alef: Neutral
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

// The pair cases follow the room left over. In "pair long left" the amount takes 7 columns, so the
// left text gets 32 - 7 - 1 = 24, or 12 characters. In "pair right wins" the right text is cut to
// 30 columns; the one column left cannot hold a two-column character, so the left text vanishes
// and the gap grows to 2.
TEST(ReceiptTextTest, EdgeCases) {
    const std::string zhong = "中";
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    } cases[] = {
        {"pair 32", pairText("项目", "金额", 32), "项目" + Spaces(24) + "金额"},
        {"pair 48", pairText("项目", "金额", 48), "项目" + Spaces(40) + "金额"},
        {"pair amount", pairText("合计", "128.00", 32), "合计" + Spaces(22) + "128.00"},
        {"pair long left", pairText(Repeat(zhong, 22), "9999.00", 32), Repeat(zhong, 12) + " 9999.00"},
        {"pair right wins", pairText("会员", Repeat(zhong, 18), 32), "  " + Repeat(zhong, 15)},
        {"pair empty left", pairText("", Repeat("a", 40), 32), " " + Repeat("a", 31)},
        {"truncate", TruncateWidth("中文abc", 3), "中"},
        {"truncate zero", TruncateWidth("abc", 0), ""},
        {"truncate keeps marks", TruncateWidth("ae\xCC\x81z", 2), "ae\xCC\x81"},
        {"truncate fits", TruncateWidth("ab", 5), "ab"},
        {"sanitize", Sanitize("a\r\n\tb\x7f\xC2\x85\xFF"), "a\n b\xEF\xBF\xBD"},
        {"single line", singleLine("a\nb"), "a b"},
        {"gbk whole", EncodeGBK("收款"), "\xCA\xD5\xBF\xEE"},
        {"gbk invalid byte", EncodeGBK("a\xFF"), "a?"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

    using Lines = std::vector<std::string>;
    // A line may fill its width exactly: two characters make 4 columns, and only the third starts
    // a new line.
    EXPECT_EQ(WrapWidth("一二三四五", 4), (Lines{"一二", "三四", "五"}));
    EXPECT_EQ(WrapWidth("一二三", 0), (Lines{"一二三"}));
    EXPECT_EQ(WrapWidth("", 4), Lines{});
    // A break needs something already on the line, so a character too wide for it still goes in
    // and no empty line comes out.
    EXPECT_EQ(WrapWidth("一a", 1), (Lines{"一", "a"}));  // wider than the line: alone
}

}  // namespace
}  // namespace tellam::infra::printer
