/*
 * Checks duration texts, the convert options, the document kind and the JSON records through plain
 * function calls, without running a conversion. Several tests walk a table of inputs and expected
 * texts, so a new case is usually one more row. The argument functions return either a value or an
 * argError, and messages are compared whole, so rewording one breaks its row here.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "pagewell/cli.h"
#include "pagewell/duration.h"
#include "pagewell/records.h"

namespace tellam::pagewell {
namespace {

using namespace std::chrono_literals;

TEST(PagewellDuration, TimeOutsReadAsTheyAreWritten) {
    struct Case {
        std::chrono::nanoseconds d;
        const char* text;
    } cases[] = {
        {60s, "1m0s"},   {90s, "1m30s"}, {45s, "45s"},   {1800s, "30m0s"}, {2500ms, "2.5s"},
        {750ms, "750ms"}, {1500us, "1.5ms"}, {3600s, "1h0m0s"}, {0s, "0s"}, {1ns, "1ns"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDuration(c.d), c.text) << c.d.count();
}

// A number needs a unit unless the whole text is zero, so "0" is read and "1" is not.
// "99999999999h" is well formed, but its nanoseconds do not fit in 64 bits.
TEST(PagewellDuration, ParsesTheTimeoutForms) {
    EXPECT_EQ(parseDuration("2.5s"), 2500ms);
    EXPECT_EQ(parseDuration("1m30s"), 90s);
    EXPECT_EQ(parseDuration("0"), 0s);
    EXPECT_EQ(parseDuration("-1s"), -1s);
    for (const char* bad : {"", "s", "abcs", "1", "1x", ".s", "1.2.3s", "99999999999h"})
        EXPECT_FALSE(parseDuration(bad).has_value()) << bad;
}

// Empty text stands for accepted arguments, so a row that expects a message fails when the parser
// lets its arguments through.
std::string ParseError(const std::vector<std::string>& args) {
    auto r = parseConvertArgs(args);
    return std::holds_alternative<argError>(r) ? std::get<argError>(r).text : "";
}

TEST(PagewellArgs, ReadsJoinedAndSeparateForms) {
    auto r = parseConvertArgs({"--input=/a/b.docx", "--output", "/a/b.pdf", "--timeout", "2.5", "--json", "x"});
    // Stops the test on an error, because std::get below would throw on the wrong alternative; the
    // streamed message is evaluated only on failure.
    ASSERT_TRUE(std::holds_alternative<convertOptions>(r)) << std::get<argError>(r).text;
    const auto& o = std::get<convertOptions>(r);
    EXPECT_EQ(o.Input, "/a/b.docx");
    EXPECT_EQ(o.Output, "/a/b.pdf");
    EXPECT_EQ(o.Engine, "auto");
    EXPECT_EQ(o.Timeout, 2500ms);
    // A repeated option keeps its last value. 1800 is still accepted here, while the next test
    // expects 1801 to be refused.
    auto later = parseConvertArgs({"--input", "/x.doc", "--input", "/y.doc", "--output", "/o.pdf", "--timeout", "1800"});
    ASSERT_TRUE(std::holds_alternative<convertOptions>(later));
    EXPECT_EQ(std::get<convertOptions>(later).Input, "/y.doc");
    EXPECT_EQ(std::get<convertOptions>(later).Timeout, 1800s);
}

// The rows also pin the order of the checks: a lone "stray" is reported for its missing value
// rather than as unknown, and a missing --output is reported ahead of a bad engine. A following
// word that starts with "--" does not count as a value.
TEST(PagewellArgs, RefusesBadOptionsWithTheirTexts) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--input", "/a.docx", "--output"}, "参数 --output 缺少取值"},
        {{"--input", "/a.docx", "--output", "--engine", "auto"}, "参数 --output 缺少取值"},
        {{"--input=", "--x"}, "参数 --input 缺少取值"},
        {{"stray", "word"}, "未知参数：stray"},
        {{"stray"}, "参数 stray 缺少取值"},
        {{"--input", "/a.docx", "--output", "/a.pdf", "--timeout", "0"}, "--timeout 取值非法：0"},
        {{"--input", "/a.docx", "--output", "/a.pdf", "--timeout", "1801"}, "--timeout 取值非法：1801"},
        {{"--input", "/a.docx", "--output", "/a.pdf", "--timeout", "ten"}, "--timeout 取值非法：ten"},
        {{"--input", "/a.docx", "--engine", "MS-Office"}, "--input 与 --output 必填"},
        {{"--input", "/a.docx", "--output", "/a.pdf", "--engine", "MS-Office"}, "--engine 仅支持 auto/ms-office/wps"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseError(c.args), c.error);
}

// The dot in the folder "docs.old" does not count as an extension, and the given kind is compared
// with case, so "Word" is refused for ".doc".
TEST(PagewellKind, FollowsTheExtensionOnly) {
    struct Case {
        const char* input;
        const char* kind;
        const char* want;  // a kind, or the error text
    } cases[] = {
        {"/x/REPORT.DOCX", "", "word"},
        {"/x/a.rtf", "word", "word"},
        {"/x/a.xlsm", "", "excel"},
        {"C:\\x\\a.xls", "excel", "excel"},
        {"/x/docs.old/report", "", "不支持的文件类型："},
        {"/x/a.pdf", "", "不支持的文件类型：.pdf"},
        {"/x/a.doc", "excel", "--kind 与扩展名不一致：.doc"},
        {"/x/a.doc", "Word", "--kind 与扩展名不一致：.doc"},
    };
    for (const auto& c : cases) {
        auto r = detectKind(c.input, c.kind);
        const std::string got = std::holds_alternative<engineKind>(r) ? std::get<engineKind>(r) : std::get<argError>(r).text;
        EXPECT_EQ(got, c.want) << c.input;
    }
}

// Empty strings drop their keys while a false value stays, as "ok" and "available" show. "<", "&"
// and Chinese text are expected unescaped.
TEST(PagewellRecords, KeysInOrderAndEmptyOnesLeftOut) {
    convertResult ok;
    ok.ok = true;
    ok.engine = "lo-word";
    ok.engineName = "LibreOffice";
    ok.input = "/a/<b>&c.docx";
    ok.output = "/a/报表.pdf";
    ok.durationMs = 12;
    EXPECT_EQ(toJSON(ok), R"({"ok":true,"engine":"lo-word","engineName":"LibreOffice","input":"/a/<b>&c.docx",)"
                          R"("output":"/a/报表.pdf","durationMs":12})");
    // durationMs is not set here, and its key is expected to be absent from the record.
    convertResult failed;
    failed.code = "office_engine_missing";
    failed.stage = "engine";
    failed.message = "未检测到可用的 LibreOffice";
    EXPECT_EQ(toJSON(failed), R"({"ok":false,"code":"office_engine_missing","stage":"engine","message":"未检测到可用的 LibreOffice"})");
    probeResult probe{true, {engineProbe{"word", "Word.Application", "", false, "", "", "未注册"}}};
    EXPECT_EQ(toJSON(probe), R"({"ok":true,"probes":[{"kind":"word","progId":"Word.Application","available":false,"error":"未注册"}]})");
}

}  // namespace
}  // namespace tellam::pagewell
