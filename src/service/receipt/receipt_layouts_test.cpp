/*
 * Builds recharge and checkout receipts from fixed inputs and checks the bytes meant for the
 * printer. The golden tests hand them to ExpectFixture, which compares them with a stored hex file
 * and with the readable form made by Transcript. The other tests search that readable form for
 * lines that must or must not appear. Amounts are whole hundredths: 12120 prints as 121.20.
 */
#include "service/receipt/receipt_layouts.h"

#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "infra/printer/receipt_text.h"
#include "model/dates.h"

namespace tellam::service {
namespace {

namespace printer = infra::printer;
using namespace std::string_literals;

// The fixtures beside this file. The compiler may be given the file's path
// relative to the build folder (ccache does so), which is where the test
// program lives.
const std::filesystem::path kData = [] {
    std::filesystem::path self(__FILE__);
    if (self.is_relative()) self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / self;
    return self.parent_path() / "testdata";
}();

// The buffer suffices because a two-byte GBK character becomes at most three UTF-8 bytes and an
// ASCII byte stays one. iconv lowers dl by what it writes: 小王 is 4 bytes, gets a buffer of 12,
// writes 6, and the result is cut to 12 - 6 = 6. Undecodable text becomes a marker that shows in
// the transcript.
std::string Gbk2Utf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string out(in.size() * 2 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t sl = in.size(), dl = out.size();
    char* dst = out.data();
    const bool ok = iconv(cd, &src, &sl, &dst, &dl) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return "<not GBK>";
    out.resize(out.size() - dl);
    return out;
}

// The receipt as a person reads it: each command as a token, each line of
// text decoded from GBK. Lossless for what the layouts write, so a fixture
// checked by eye once pins every byte.
std::string Transcript(const std::string& b) {
    // Text bytes gather in line and are decoded together, since half of a two-byte character means
    // nothing alone. Scanning by byte works because both bytes of a GBK pair are 0x40 or higher,
    // so neither can pass for a line feed or a command's lead byte.
    std::string out, line;
    auto flushText = [&] {
        if (!line.empty()) out += Gbk2Utf8(line);
        line.clear();
    };
    for (std::size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        // A command at the very end has no third byte, and n is then 0. Reading b[i + 1] at the
        // last byte is defined too: std::string gives a zero there, which matches no command.
        const auto n = i + 2 < b.size() ? static_cast<unsigned char>(b[i + 2]) : 0;
        if (c == 0x1b && b[i + 1] == '\x40') {
            flushText(), out += "{init}", i += 2;
        } else if (c == 0x1c && b[i + 1] == '\x26') {
            flushText(), out += "{gbk}", i += 2;
        } else if (c == 0x1b && b[i + 1] == 'a') {
            flushText(), out += n == 1 ? "{center}" : n == 2 ? "{right}" : "{left}", i += 3;
        } else if (c == 0x1b && b[i + 1] == 'E') {
            flushText(), out += n ? "{bold}" : "{/bold}", i += 3;
        } else if (c == 0x1d && b[i + 1] == '!') {
            // The high half of n is the width less one, the low half the height less one: 0x01
            // reads as 1x2 and 0x11 as 2x2.
            flushText(), out += fmt::format("{{size {}x{}}}", (n >> 4) + 1, (n & 15) + 1), i += 3;
        } else if (c == 0x1b && b[i + 1] == 'd') {
            flushText(), out += fmt::format("{{feed {}}}", n), i += 3;
        } else if (c == 0x1d && b[i + 1] == 'V') {
            // The cut takes four bytes. Its two parameters are skipped without being shown, so
            // only the byte comparison in ExpectFixture notices a change in them.
            flushText(), out += "{cut}", i += 4;
        } else if (c == '\n') {
            flushText(), out += "|\n", ++i;
        } else {
            line += b[i++];
        }
    }
    flushText();
    return out;
}

// Writes 32 bytes to a line: 33 bytes make one full line and a second with a single byte. The text
// always ends in a line feed unless there are no bytes.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += fmt::format("{:02x}", static_cast<unsigned char>(bytes[i]));
        out += (i % 32 == 31) ? '\n' : ' ';
    }
    if (!out.empty() && out.back() == ' ') out.back() = '\n';
    return out;
}

// Reading with >> skips blanks and line feeds alike, so the line length used by Hex does not
// matter. A word such as zz makes std::stoi throw.
std::string Unhex(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out += static_cast<char>(std::stoi(byte, nullptr, 16));
    return out;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Compares with the fixture pair NAME.hex (the bytes) and NAME.txt (their
// transcript). TELLAM_WRITE_FIXTURES=1 writes them instead, to be read
// through once before they are committed.
void ExpectFixture(const std::string& name, const std::string& bytes) {
    const auto hex = kData / (name + ".hex");
    const auto txt = kData / (name + ".txt");
    if (std::getenv("TELLAM_WRITE_FIXTURES") != nullptr) {
        std::ofstream(hex, std::ios::binary) << Hex(bytes);
        std::ofstream(txt, std::ios::binary) << Transcript(bytes);
        return;
    }
    const std::string want = Unhex(ReadFile(hex));
    // ReadFile gives an empty string for a missing file, which stops here. The assertion leaves
    // only this function, so the calling test goes on to its next fixture.
    ASSERT_FALSE(want.empty()) << hex;
    // Checks the stored pair against each other, without the new bytes, so an edit to just one of
    // the two files is noticed.
    EXPECT_EQ(Transcript(want), ReadFile(txt)) << name << ": the fixture's bytes do not read as its transcript";
    EXPECT_EQ(Transcript(bytes), Transcript(want)) << name;
    EXPECT_EQ(bytes, want) << name;
}

model::TimePoint At(int y, int mo, int d, int h, int mi) {
    return model::LocalMidnight(y, mo, d) + std::chrono::hours(h) + std::chrono::minutes(mi);
}

model::Store Store(std::string name) {
    model::Store s;
    s.Name = std::move(name);
    s.Address = " 杭州市西湖区文三路 1 号 ";
    s.Phone = "0571-88888888";
    return s;
}

model::GiftGrant Grant(std::string item, int64_t times, std::optional<model::TimePoint> expire) {
    model::GiftGrant g;
    g.ItemName = std::move(item);
    g.TotalTimes = times;
    g.ExpireDate = expire;
    return g;
}

TEST(RechargeReceiptTest, GoldenReceipts) {
    model::Recharge r;
    r.ID = 1024;
    r.CreatedAt = At(2024, 3, 7, 9, 5);
    r.RechargeAmt = 10000;
    r.GiftAmt = 2000;
    // A small debt before the recharge: -5 + 10000 + 2000 = 11995, the balance after it.
    r.PreBalance = -5;
    r.PostBalance = 11995;
    r.PayChannel = model::PayChannel("wechat");
    r.Remark = " 老客户\n下次送毛巾 ";
    const std::vector<model::GiftGrant> grants = {
        Grant("洗剪吹", 3, model::LocalMidnight(2024, 6, 30)),
        Grant("头部按摩护理套餐（含精油与热敷）加长版", 1, std::nullopt),
    };
    // A name of at most half the line: double size.
    ExpectFixture("recharge_58_short_name", buildRechargeReceipt(r, " 小王 ", "13800000000", Store("禾岚小店"), "店长",
                                                                 {58}, grants));
    ExpectFixture("recharge_80_short_name", buildRechargeReceipt(r, " 小王 ", "13800000000", Store("禾岚小店"), "店长",
                                                                 {80}, grants));

    model::Recharge plain;
    plain.ID = 7;
    plain.CreatedAt = At(2024, 12, 31, 23, 59);
    plain.RechargeAmt = 5;
    plain.PostBalance = 5;
    // Up to the full line: double height; beyond it: wrapped at normal size.
    ExpectFixture("recharge_58_long_name",
                  buildRechargeReceipt(plain, "", "13800000000", Store("禾岚美发沙龙西湖文三路旗舰店"), "", {58}, {}));
    ExpectFixture("recharge_80_wrapped_name",
                  buildRechargeReceipt(plain, "", "", Store("禾岚美发沙龙西湖文三路旗舰店（杭州）连锁经营有限公司总部"), "",
                                       {80}, {}));
    // The paper is given as 72 although the fixture is named for 58, so this case pins the layout
    // for a width that is neither 58 nor 80.
    ExpectFixture("recharge_58_wrapped_name",
                  buildRechargeReceipt(plain, "", "", Store("禾岚美发沙龙西湖文三路旗舰店（杭州）"), "", {72}, {}));
}

// Store fills in an address and a phone as well, so equal bytes prove that a blank name drops the
// whole block and not just its own line.
TEST(RechargeReceiptTest, BlankStoreNamePrintsNoStoreBlock) {
    model::Recharge r;
    auto withBlank = buildRechargeReceipt(r, "", "", Store(" \n "), "", {58}, {});
    auto withNone = buildRechargeReceipt(r, "", "", std::nullopt, "", {58}, {});
    EXPECT_EQ(withBlank, withNone);
    EXPECT_TRUE(Transcript(withBlank).starts_with("{init}{gbk}{center}{bold}充值小票|\n{/bold}{left}")) << Transcript(withBlank);
}

}  // namespace
}  // namespace tellam::service

namespace tellam::service {
namespace {

// The initialiser goes by position. Price, quantity and gift are all integers, so a reordering of
// the fields in BillItemResponse could still compile and put values in the wrong places.
BillItemResponse Item(std::string name, int64_t price, int64_t qty, int64_t gift = 0, std::string src = "") {
    return {0, std::move(name), price, {}, qty, gift, {}, 0, std::move(src)};
}

// The items make 1500 + 1000 = 2500, the second counted as one. Less 300 and 200 that leaves 2000,
// all of it in CashPay.
BillResponse WalkIn() {
    BillResponse b;
    b.ID = 3001;
    b.CreatedAt = At(2024, 3, 7, 18, 30);
    b.TotalAmount = 2500;
    b.DiscountAmt = 0;
    b.ReductionAmt = 300;
    b.RoundingAmt = 200;
    b.PaidAmount = 2000;
    b.CashPay = 2000;
    b.BalancePay = 0;
    b.PayChannel = model::PayChannel("wechat");
    // A quantity of 0 prints as one at its unit price.
    b.Items = {Item("洗剪吹", 1500, 1), Item("  可乐  ", 1000, 0)};
    return b;
}

// The amounts agree with each other: 12800 + 4 × 1000 = 16800; less the discount of 1680 and three
// gift uses at 1000 that is 12120, split into 10000 from the balance and 2120 in CashPay. The
// balance falls from 10005 to 5.
BillResponse MemberBill() {
    BillResponse b;
    b.ID = 3002;
    b.CreatedAt = At(2024, 3, 8, 9, 5);
    b.MemberID = 12;
    b.Member.Nickname = " 小王 ";
    b.Member.Phone = "13800000000";
    b.TotalAmount = 16800;
    b.DiscountAmt = 1680;
    b.GiftDeductAmt = 3000;
    b.PaidAmount = 12120;
    b.BalancePay = 10000;
    b.CashPay = 2120;
    b.PayChannel = model::PayChannel("");
    b.PreBalance = 10005;
    b.PostBalance = 5;
    b.Items = {Item("烫发（含造型与护理）高级技师专享套餐加长版", 12800, 1, 0, "计时服务 2 号桌 60 分钟"),
               Item("洗剪吹", 1000, 4, 3)};
    return b;
}

BillResponse CardBill(std::string desc) {
    BillResponse b;
    b.ID = 3003;
    b.CreatedAt = At(2024, 3, 9, 14, 0);
    b.MemberID = 12;
    b.Member.Nickname = "小王";
    b.Member.Phone = "13800000000";
    b.TimesCardID = 12;
    b.TimesCardDesc = std::move(desc);
    b.TotalAmount = 6000;
    b.CardDeductAmt = 6000;
    b.Items = {Item("洗车", 3000, 2)};
    return b;
}

TEST(CheckoutReceiptTest, GoldenReceipts) {
    const auto store = Store("禾岚小店");
    const auto card = CardBill("洗车卡 #12 · 10次·1个月卡 2024-03-01~2024-03-31");
    const auto noDesc = CardBill("");
    for (int64_t mm : {58, 80}) {
        const printer::PaperWidth w{mm};
        const auto at = std::to_string(mm);
        ExpectFixture("checkout_" + at + "_walk_in",
                      buildCheckoutReceipt(CheckoutKind::Ordinary, WalkIn(), store, "", w, std::nullopt));
        ExpectFixture("checkout_" + at + "_member",
                      buildCheckoutReceipt(CheckoutKind::Ordinary, MemberBill(), store, "店长", w, std::nullopt));
        ExpectFixture("checkout_" + at + "_card_uses_known",
                      buildCheckoutReceipt(CheckoutKind::TimesCard, card, store, "店长", w, 7));
        // Without a stored description the card still has its fallback name.
        ExpectFixture("checkout_" + at + "_card_uses_unknown",
                      buildCheckoutReceipt(CheckoutKind::TimesCard, noDesc, std::nullopt, "", w, std::nullopt));
    }
}

// The lines between the header's title and the footer, as text.
std::string Body(const std::string& bytes) {
    // Cuts between the first {left}, six characters long, and the last six hyphens in a row. If
    // the divider is longer, its other hyphens stay at the end, which does not disturb a search
    // for words. Both markers must be present.
    const std::string t = Transcript(bytes);
    const auto from = t.find("{left}") + 6;
    return t.substr(from, t.rfind("------") - from);
}

BillResponse Edited(BillResponse b, const std::function<void(BillResponse&)>& edit) {
    edit(b);
    return b;
}

TEST(CheckoutReceiptTest, MemberLineAndPaymentLines) {
    // 32 is the number of columns that goes with the {58} paper used below; the two have to change
    // together or the padding differs.
    const auto pair = [](std::string_view l, std::string_view r) { return printer::pairText(l, r, 32); };
    struct Case {
        const char* name;
        BillResponse bill;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"walk-in", WalkIn(), {pair("会员", "散客")}, {"手机"}},
        {"member without nickname shows the phone once",
         Edited(MemberBill(), [](auto& b) { b.Member.Nickname = " "; }),
         {pair("会员", "13800000000")},
         {"手机"}},
        {"member without nickname or phone",
         Edited(MemberBill(),
                [](auto& b) {
                    // MemberID is still 12, so the walk-in wording comes from the empty name and
                    // phone, not from a missing member.
                    b.Member.Nickname.clear();
                    b.Member.Phone.clear();
                }),
         {pair("会员", "散客")},
         {"手机"}},
        {"member paid wholly from the balance",
         Edited(MemberBill(),
                [](auto& b) {
                    // Only the payment split changes. The stored balances stay 10005 and 5
                    // although 12120 is now taken, and the expected 100.05 and 0.05 show that the
                    // receipt prints them without recalculating.
                    b.CashPay = 0;
                    b.BalancePay = b.PaidAmount;
                }),
         {pair("余额支付", "121.20"), pair("支付前余额", "100.05"), pair("支付后余额", "0.05")},
         {"现金支付"}},
        {"walk-in with nothing through a channel",
         Edited(WalkIn(),
                [](auto& b) {
                    // PaidAmount stays 2000 with the deductions gone, and 20.00 is still expected.
                    // The absent word 支付 rules out both payment lines at once.
                    b.CashPay = 0;
                    b.ReductionAmt = 0;
                    b.RoundingAmt = 0;
                }),
         {pair("合计", "25.00"), pair("实付", "20.00")},
         {"余额", "支付", "优惠", "赠送抵扣"}},
    };
    for (const auto& c : cases) {
        const auto body = Body(buildCheckoutReceipt(CheckoutKind::Ordinary, c.bill, std::nullopt, "", {58}, {}));
        for (const auto& s : c.present) EXPECT_NE(body.find(s + "|"), std::string::npos) << c.name << ": " << s;
        for (const auto& s : c.absent) EXPECT_EQ(body.find(s), std::string::npos) << c.name << ": " << s;
    }
}

TEST(CheckoutReceiptTest, CountCardReceiptPrintsNoMoneyTotals) {
    // TotalAmount is still 6000 in this bill, so the missing totals follow from the count-card
    // kind and not from a zero amount.
    auto bill = CardBill("");
    bill.CardDeductAmt = 0;
    bill.Items = {Item("洗车", 3000, 0)};
    const auto body = Body(buildCheckoutReceipt(CheckoutKind::TimesCard, bill, std::nullopt, "", {58}, 0));
    // No uses counted, but zero uses left is still known and printed.
    EXPECT_EQ(body.find("本次核销"), std::string::npos) << body;
    EXPECT_EQ(body.find("卡抵扣"), std::string::npos) << body;
    EXPECT_NE(body.find(printer::pairText("剩余次数", "0 次", 32) + "|"), std::string::npos) << body;
    for (const char* money : {"合计", "实付", "余额"}) EXPECT_EQ(body.find(money), std::string::npos) << money;
}

// A name typed or pasted with a line feed or another control character in it
// prints on its one line, however the receipt lays it out.
TEST(ReceiptNamesTest, EveryPrintedNameStaysOnOneLine) {
    auto store = Store("禾岚\n小店");
    store.Address = "文三路\r\n1 号";
    store.Phone = "0571\n888";
    auto bill = CardBill("洗车\n卡 #12 · 10次·1个月卡 2024-03-01~2024-03-31");
    // The expected lines show the rule: a line feed, alone or after a carriage return, becomes one
    // blank, while the escape byte vanishes and 剪 joins 吹. Left in, that byte would start a
    // printer command.
    bill.Items = {Item("洗\n剪\x1b吹", 1000, 1, 0, "计时\n服务")};
    const std::string checkout =
        Transcript(buildCheckoutReceipt(CheckoutKind::TimesCard, bill, store, "", {80}, 7));
    model::Recharge r;
    const std::string recharge =
        Transcript(buildRechargeReceipt(r, "", "", store, "", {80}, {Grant("头部\n按摩", 3, std::nullopt)}));
    struct Case {
        const char* field;
        const std::string* receipt;
        std::string line;  // the start of the one line it prints on
    } cases[] = {
        {"store name", &checkout, "禾岚 小店|"},
        {"store address", &checkout, "文三路 1 号|"},
        {"store phone", &checkout, "0571 888|"},
        {"item name", &checkout, "洗 剪吹|"},
        {"item source", &checkout, "  计时 服务|"},
        {"card name", &checkout, "计次卡：洗车 卡 #12|"},
        {"grant item", &recharge, "  头部 按摩"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(c.receipt->find(c.line), std::string::npos) << c.field << "\n" << *c.receipt;
    }
}

}  // namespace
}  // namespace tellam::service
