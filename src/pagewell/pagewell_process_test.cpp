// pagewell as its client meets it: a process with a command line, one JSON
// line on standard output, texts on standard error and an exit code. The
// office program is a stand-in `soffice` early on the search path here, so
// these tests never start LibreOffice.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pagewell/cli.h"
#include "pagewell/testing/pagewell_run.h"
#include "testing/office_documents.h"
#include "testing/temp_dir.h"

namespace tellam::pagewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Keys;
using testsupport::OneRecord;
using testsupport::RunPagewell;

TEST(PagewellCommandLine, AnswersEachFormWithItsStreamsAndExitCode) {
    // Mistakes found before `convert` is recognised give plain text on standard error. Once it is
    // recognised, a bad argument gives a JSON record on standard output and leaves standard error
    // empty. Help exits with 0 and a missing or unknown subcommand with 2, yet all of them print
    // the usage on standard error, so standard output carries nothing but records. In
    // "/x/docs.old/report" the dot belongs to the folder, so the extension is reported as empty.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;  // the exact record, or empty for none
        std::string err;  // the exact standard error
    } cases[] = {
        {{}, 2, "", kUsage},
        {{"help", "x"}, 0, "", kUsage},
        {{"--help"}, 0, "", kUsage},
        {{"Convert"}, 2, "", std::string("未知子命令：Convert\n") + kUsage},
        {{"probe", "--bogus"}, 2, "", "未知参数：--bogus\n"},
        {{"convert", "--input", "/x/a.docx", "--output"}, 2,
         R"({"ok":false,"code":"office_convert_failed","stage":"args","message":"参数错误","detail":"参数 --output 缺少取值"})", ""},
        {{"convert", "--input", "/x/a.docx", "--output", "/x/a.pdf", "--timeout", "1801"}, 2,
         R"({"ok":false,"code":"office_convert_failed","stage":"args","message":"参数错误","detail":"--timeout 取值非法：1801"})", ""},
        {{"convert", "--input", "/x/a.doc", "--output", "/x/a.pdf", "--kind", "excel"}, 2,
         R"({"ok":false,"code":"unsupported","stage":"args","message":"--kind 与扩展名不一致：.doc"})", ""},
        {{"convert", "--input", "/x/docs.old/report", "--output", "/x/a.pdf"}, 2,
         R"({"ok":false,"code":"unsupported","stage":"args","message":"不支持的文件类型："})", ""},
        {{"convert", "--input", "/x/a.docx", "--output", "/x/a.pdf", "--engine", "ms-office"}, 3,
         R"({"ok":false,"code":"office_engine_missing","stage":"engine","message":"未检测到可用的 Microsoft Office 或 WPS","detail":"本机只有 LibreOffice 可以转换，请使用 --engine auto"})",
         ""},
    };
    for (const auto& c : cases) {
        // Names the failing row in the messages, since all rows share the same expectations.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        const auto ran = RunPagewell(c.args);
        EXPECT_EQ(ran.code, c.code) << joined;
        // The whole stream is compared, so a second record, a missing newline or a stray print
        // fails the row.
        EXPECT_EQ(ran.out, c.out.empty() ? "" : c.out + "\n") << joined;
        EXPECT_EQ(ran.err, c.err) << joined;
    }
}

// `version` answers normally despite an argument it does not know, whereas `probe` refuses one
// with exit code 2.
TEST(PagewellCommandLine, VersionAndProbeWriteOneRecordEach) {
    const auto version = RunPagewell({"version", "--anything"});
    EXPECT_EQ(version.code, 0);
    const auto v = OneRecord(version.out);
    EXPECT_EQ(Keys(v), (std::vector<std::string>{"ok", "version"}));
    EXPECT_FALSE(v["version"].get<std::string>().empty());

    const auto probe = RunPagewell({"probe", "--json", "--quick"});
    EXPECT_EQ(probe.code, 0);
    const auto p = OneRecord(probe.out);
    ASSERT_EQ(p["probes"].size(), 6u);
    // Rows are checked by position: the first four are the COM programs, unavailable here with a
    // fixed error text, and the last two are soffice, once for word and once for excel.
    const char* progIds[] = {"Word.Application", "KWPS.Application", "Excel.Application", "KET.Application"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p["probes"][i]["progId"], progIds[i]);
        EXPECT_EQ(p["probes"][i]["available"], false);
        EXPECT_EQ(p["probes"][i]["error"], "未注册");
    }
    EXPECT_EQ(p["probes"][4]["progId"], "soffice");
    EXPECT_EQ(p["probes"][4]["kind"], "word");
    EXPECT_EQ(p["probes"][5]["kind"], "excel");
    // The engine key is left out when it is empty, so its absence shows that the quick form did
    // not fill it in.
    EXPECT_FALSE(p["probes"][4].contains("engine")) << "a quick probe starts nothing";
}

// A folder with a stand-in `soffice` put first on the search path. The
// stand-in notes each start in "starts", answers `--version`, and otherwise
// does what the test's script says.
class StandInOffice : public ::testing::Test {
protected:
    // Writes the script and puts its folder first on PATH. `--version` is answered before the line
    // that appends to "starts", so asking for the version does not count as a start. `onConvert`
    // is shell text and can use `$here`, the script's own folder. A second call overwrites the
    // script but keeps "starts"; bin then stands twice on PATH, which still finds the same script.
    void Install(const std::string& onConvert) {
        fs::create_directories(bin());
        const fs::path script = bin() / "soffice";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before anything can execute it.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "here=\"$(dirname \"$0\")\"\n"
                              << "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 'LibreOffice 9.9.9.9 stand-in'; exit 0; }; done\n"
                              << "echo \"$*\" >> \"$here/starts\"\n"
                              << onConvert << "\n";
        // A newly created file has no execute permission, and without it the script could not be
        // started from PATH.
        fs::permissions(script, fs::perms::owner_all);
        path_.emplace("PATH", bin().string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
    }
    fs::path bin() const { return dir_.path() / "bin"; }
    // Creates the folder on every call, so tests can write inputs straight into it. Keeping it
    // apart from bin lets the leftover check look at the output side alone.
    fs::path work() const {
        fs::create_directories(dir_.path() / "work");
        return dir_.path() / "work";
    }
    bool Started() const { return fs::exists(bin() / "starts"); }
    // The output is the same work()/out.pdf for each input, so a test that loops over inputs can
    // check one path for a stray PDF.
    std::vector<std::string> Convert(const fs::path& input, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"convert", "--input", input.string(), "--output", (work() / "out.pdf").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Members are destroyed in reverse order, so path_ goes before the folder that its PATH value
    // names. It is optional because PATH stays untouched until Install runs.
    testing::TempDir dir_;
    std::optional<testing::ScopedEnv> path_;
};

TEST_F(StandInOffice, EncryptedDocumentsAreRefusedBeforeTheOfficeStarts) {
    Install("exit 0");
    const auto ooxml = work() / "locked.xlsx";
    testing::WriteEncryptedOoxml(ooxml);
    const auto doc = work() / "locked.doc";
    testing::WriteWordBinary(doc, true);
    const auto xls = work() / "locked.xls";
    testing::WriteExcelBinary(xls, true);
    const auto smallXls = work() / "small-locked.xls";
    testing::WriteExcelBinary(smallXls, true, /*small=*/true);
    for (const auto& input : {ooxml, doc, xls, smallXls}) {
        const auto ran = RunPagewell(Convert(input));
        EXPECT_EQ(ran.code, 4) << input;
        const auto r = OneRecord(ran.out);
        EXPECT_EQ(r["code"], "office_encrypted") << input;
        EXPECT_EQ(r["stage"], "open");
        EXPECT_EQ(r["message"], "文档已加密或需要密码");
        EXPECT_EQ(r["engine"], "lo-" + std::string(input.extension() == ".doc" ? "word" : "excel"));
    }
    EXPECT_FALSE(Started());
    EXPECT_FALSE(fs::exists(work() / "out.pdf"));
    EXPECT_TRUE(testsupport::RunFolders(work()).empty());
}

TEST_F(StandInOffice, ARunWithoutAPdfAndBadInputAnswerWithTheirCodes) {
    Install("exit 0");
    const auto plainDoc = work() / "plain.doc";
    testing::WriteWordBinary(plainDoc, false);
    const auto plainXls = work() / "sheet1-filepass.xls";  // a FILEPASS past the globals does not count
    testing::WriteExcelBinary(plainXls, false);
    const auto textXlsx = work() / "text.xlsx";
    std::ofstream(textXlsx) << "名称,金额\n会员,1\n";
    const auto htmlDoc = work() / "page.doc";
    std::ofstream(htmlDoc) << "<html><img src=\"http://127.0.0.1:9/x.png\"></html>";

    // `reachesOffice` separates two kinds of failure. The plain .doc and .xls files pass the
    // content check, and the office then exits with 0 but writes no PDF, which gives stage
    // "export". Text or HTML under an office extension, or a missing file, ends at stage "open"
    // with no start.
    struct Case {
        fs::path input;
        int code;
        const char* stage;
        const char* message;
        bool reachesOffice;
    } cases[] = {
        {plainDoc, 5, "export", "转换未生成 PDF", true},
        {plainXls, 5, "export", "转换未生成 PDF", true},
        {textXlsx, 5, "open", "无法打开文档（可能已损坏或被占用）", false},
        {htmlDoc, 5, "open", "无法打开文档（可能已损坏或被占用）", false},
        {work() / "missing.docx", 5, "open", "无法打开文档（可能已损坏或被占用）", false},
    };
    for (const auto& c : cases) {
        // "starts" is only appended to and outlives a run. Without this removal the first row's
        // start would make the later rows look as if they had reached the office too.
        fs::remove(bin() / "starts");
        const auto ran = RunPagewell(Convert(c.input));
        EXPECT_EQ(ran.code, c.code) << c.input;
        const auto r = OneRecord(ran.out);
        EXPECT_EQ(r["code"], "office_convert_failed") << c.input;
        EXPECT_EQ(r["stage"], c.stage) << c.input;
        EXPECT_EQ(r["message"], c.message) << c.input;
        EXPECT_EQ(Started(), c.reachesOffice) << c.input;
        EXPECT_FALSE(fs::exists(work() / "out.pdf"));
    }
    EXPECT_TRUE(testsupport::RunFolders(work()).empty());
}

TEST_F(StandInOffice, ALoadFailureNamingAPasswordIsAnEncryptedDocument) {
    // Both halves use the same sound document and exit code 0, so only the office's printed text
    // decides. The word "password" turns exit code 5 into 4.
    Install("echo 'Error: source file could not be loaded (password required)'; exit 0");
    const auto doc = work() / "a.docx";
    testing::WriteDocx(doc, 1);
    const auto ran = RunPagewell(Convert(doc));
    EXPECT_EQ(ran.code, 4);
    EXPECT_EQ(OneRecord(ran.out)["code"], "office_encrypted");

    Install("echo 'Error: source file could not be loaded'; exit 0");
    const auto broken = RunPagewell(Convert(doc));
    EXPECT_EQ(broken.code, 5);
    const auto r = OneRecord(broken.out);
    EXPECT_EQ(r["stage"], "open");
    // The office's own line is handed on as the detail, without its newline.
    EXPECT_EQ(r["detail"], "Error: source file could not be loaded");
}

TEST_F(StandInOffice, TheWatchdogAnswersOnceAndEndsOnlyItsOwnGroup) {
    // The stand-in hangs like an office program waiting at a dialogue, and
    // leaves a helper of its own in the group.
    Install("echo $$ > \"$here/pid\"; sleep 300 & echo $! > \"$here/helper\"; wait");
    const auto doc = work() / "a.docx";
    testing::WriteDocx(doc, 1);
    // Fractions of a second are accepted, and the detail text below repeats the value as 1.5s.
    const auto ran = RunPagewell(Convert(doc, {"--timeout", "1.5"}));
    EXPECT_EQ(ran.code, 6);
    const auto r = OneRecord(ran.out);
    // There is no "output" key because no PDF was made. The engine's version is present although
    // the conversion never finished, since it comes from the `--version` answer.
    EXPECT_EQ(Keys(r), (std::vector<std::string>{"ok", "code", "stage", "engine", "engineName", "engineVersion", "input",
                                                 "durationMs", "message", "detail"}));
    EXPECT_EQ(r["code"], "office_timeout");
    EXPECT_EQ(r["stage"], "export");
    EXPECT_EQ(r["message"], "Word/Excel 转换超时");
    EXPECT_EQ(r["detail"], "单文件转换超过 1.5s；文档可能弹出了需要确认的对话框");
    EXPECT_GE(r["durationMs"].get<int64_t>(), 1500);
    EXPECT_EQ(r["engineVersion"], "9.9.9.9");
    // Both the shell and its background sleep must be gone. Ending just the direct child would
    // leave the helper running for up to 300 seconds.
    for (const char* f : {"pid", "helper"}) {
        std::ifstream in(bin() / f);
        int pid = 0;
        in >> pid;
        EXPECT_FALSE(testsupport::ProcessAlive(pid)) << f;
    }
    EXPECT_TRUE(testsupport::RunFolders(work()).empty());
}

TEST_F(StandInOffice, SigtermGoesOnToTheOfficeAndTheFoldersGo) {
    // The trap is set before "pid" is written, so once that file exists the signal is certain to
    // be caught. The sleeps are short because a shell runs its trap only after the current
    // foreground command ends.
    Install("trap 'echo term > \"$here/got-term\"; exit 0' TERM; echo $$ > \"$here/pid\"; while :; do sleep 0.05; done");
    const auto doc = work() / "a.docx";
    testing::WriteDocx(doc, 1);
    auto [ctx, cancel] = base::Context::Background().WithTimeout(180s).WithCancel();
    std::thread canceller([&, cancelFn = cancel] {
        // Ready when the stand-in has started, not after a guess at how long that takes.
        while (!fs::exists(bin() / "pid") && !ctx.Done()) std::this_thread::sleep_for(20ms);
        cancelFn();
    });
    // Run is called directly because this test needs a context it can cancel midway.
    const auto o = platform::process::Run(ctx, TELLAM_PAGEWELL, Convert(doc, {"--timeout", "120"}));
    canceller.join();
    // The shell convention for death by a signal: 128 + 15 = 143. No record is written in this
    // case, so a client has to go by the exit code.
    EXPECT_EQ(o.Result.ExitCode, 128 + SIGTERM);
    EXPECT_EQ(o.Result.Stdout, "");
    EXPECT_TRUE(fs::exists(bin() / "got-term"));
    EXPECT_TRUE(testsupport::RunFolders(work()).empty());
}

}  // namespace
}  // namespace tellam::pagewell
