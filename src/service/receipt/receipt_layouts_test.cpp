#include "service/receipt/receipt_layouts.h"

#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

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
    std::string out, line;
    auto flushText = [&] {
        if (!line.empty()) out += Gbk2Utf8(line);
        line.clear();
    };
    for (std::size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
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
            flushText(), out += fmt::format("{{size {}x{}}}", (n >> 4) + 1, (n & 15) + 1), i += 3;
        } else if (c == 0x1b && b[i + 1] == 'd') {
            flushText(), out += fmt::format("{{feed {}}}", n), i += 3;
        } else if (c == 0x1d && b[i + 1] == 'V') {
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

std::string Hex(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += fmt::format("{:02x}", static_cast<unsigned char>(bytes[i]));
        out += (i % 32 == 31) ? '\n' : ' ';
    }
    if (!out.empty() && out.back() == ' ') out.back() = '\n';
    return out;
}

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
    ASSERT_FALSE(want.empty()) << hex;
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
    ExpectFixture("recharge_58_wrapped_name",
                  buildRechargeReceipt(plain, "", "", Store("禾岚美发沙龙西湖文三路旗舰店（杭州）"), "", {72}, {}));
}

TEST(RechargeReceiptTest, BlankStoreNamePrintsNoStoreBlock) {
    model::Recharge r;
    auto withBlank = buildRechargeReceipt(r, "", "", Store(" \n "), "", {58}, {});
    auto withNone = buildRechargeReceipt(r, "", "", std::nullopt, "", {58}, {});
    EXPECT_EQ(withBlank, withNone);
    EXPECT_TRUE(Transcript(withBlank).starts_with("{init}{gbk}{center}{bold}充值小票|\n{/bold}{left}")) << Transcript(withBlank);
}

}  // namespace
}  // namespace tellam::service
