/*
 * Checks the client mostly against shell scripts that play pagewell, so process start, output
 * capture, exit codes and deadlines are real. Two tests inject a lambda as the runner instead, to
 * look at the arguments or at the search order without starting anything. One test runs the
 * program named by TELLAM_PAGEWELL with a scripted office behind it. The fixture's config and
 * temporary folder tie these together: a script is written into the folder and its path set in the
 * config, where the client finds it at its next call.
 */
#include "infra/pagewell/client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "infra/docproc/errors.h"
#include "testing/office_documents.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::infra::pagewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using docproc::ConversionError;

// A stand-in for pagewell: a shell script the test writes.
fs::path Script(const fs::path& dir, const std::string& name, const std::string& body) {
    fs::create_directories(dir);
    const fs::path p = dir / name;
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // that is still open for writing, so the script must be closed before a client runs it.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    // The owner's execute bit is needed to start the script directly through its "#!" line.
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

class ClientTest : public ::testing::Test {
protected:
    // Every call overwrites the same script and the same setting, so a client made earlier would
    // run the newer body. Use each client before making the next.
    std::shared_ptr<Client> WithProgram(const std::string& body) {
        cfg_.cfg->Set(config::keys::PrintJobPagewellPath, Script(dir_.path(), "pagewell", body).string());
        return NewClient(cfg_.cfg);
    }
    // in.docx is not created here: the scripts used with this helper ignore their arguments, and
    // the client does not check the input itself.
    Result<docproc::ConversionResult> Convert(Client& c, const base::Context& ctx = base::Context::Background()) {
        return c.Convert(ctx, dir_.path() / "in.docx", dir_.path() / "out.pdf");
    }
    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one. On a mismatch an empty error comes back, so the caller's
    // comparisons fail instead of dereferencing null.
    static ConversionError Failure(const Result<docproc::ConversionResult>& r) {
        EXPECT_FALSE(r);
        if (r) return {};
        const auto* ce = r.error().As<ConversionError>();
        EXPECT_NE(ce, nullptr) << r.error().Text();
        return ce ? *ce : ConversionError{};
    }

    testing::TempDir dir_;
    testing::TempConfig cfg_;
};

TEST_F(ClientTest, ReadsTheRecordFromItsFirstBraceAndPrefersItToTheExitCode) {
    // Text stands on both sides of the record: decoding starts at the first brace, past the stray
    // line, and ends with the first complete value, before "trailing". The unknown key "extra" is
    // ignored.
    auto ok = WithProgram(
        "echo 'a stray line'; echo '{\"ok\":true,\"engine\":\"lo-word\",\"engineName\":\"LibreOffice\",\"engineVersion\":\"7.4\",\"extra\":[1]} trailing'");
    auto r = Convert(*ok);
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_EQ(r->Engine, "lo-word");
    EXPECT_EQ(r->EngineName, "LibreOffice");
    EXPECT_EQ(r->EngineVersion, "7.4");

    // The first two cases have a record that beats the exit code: exit 0 with ok=false still
    // fails, and the unknown office_foo is normalised. The others have no usable record, so the
    // exit code decides: a broken record with exit 6 is a timeout, 300 bytes of error output are
    // cut to 160, and 5 MiB of blanks count as no output.
    struct Case {
        std::string body;
        ConversionError want;
    } cases[] = {
        {R"(echo '{"ok":false,"code":"office_encrypted","stage":"open","message":"文档已加密或需要密码","detail":"d"}'; exit 4)",
         {"office_encrypted", "open", "文档已加密或需要密码", "d", {}}},
        {R"(echo '{"ok":false,"code":"office_foo","stage":"export","message":"m","detail":"x"}'; exit 0)",
         {"office_convert_failed", "export", "m", "x", {}}},
        {"echo first >&2; echo 'last line' >&2; exit 4",
         {"office_convert_failed", "convert", "Word/Excel 转换失败", "last line", {}}},
        {"exit 3", {"office_engine_missing", "convert", "未检测到可用的 Word/Excel 或 WPS，暂时无法打印该文件", "", {}}},
        {"echo '{broken'; exit 6",
         {"office_timeout", "convert", "Word/Excel 转换超时，请检查文件是否弹出了需要确认的对话框", "", {}}},
        {"printf '%300s' | tr ' ' x >&2; exit 9", {"office_convert_failed", "convert", "Word/Excel 转换失败", std::string(160, 'x'), {}}},
        {"head -c 5242880 /dev/zero | tr '\\0' ' '; exit 0", {"office_convert_failed", "convert", "Word/Excel 转换失败", "", {}}},
    };
    // The cause is left empty in the table and is not compared; only the code, stage, message and
    // detail are.
    for (const auto& c : cases) {
        auto client = WithProgram(c.body);
        const ConversionError got = Failure(Convert(*client));
        EXPECT_EQ(got.Code, c.want.Code) << c.body;
        EXPECT_EQ(got.Stage, c.want.Stage) << c.body;
        EXPECT_EQ(got.Message, c.want.Message) << c.body;
        EXPECT_EQ(got.Detail, c.want.Detail) << c.body;
    }
}

TEST_F(ClientTest, PassesExactlyItsArgumentsFromTheSettings) {
    // Zero and negative timeouts both become 60. The engine names cover wrong case, surrounding
    // blanks, an exact match and an unknown word.
    struct Case {
        std::string engine;
        int64_t timeout;
        std::string wantEngine;
        std::string wantTimeout;
    } cases[] = {
        {"WPS", 0, "auto", "60"},
        {" wps ", 90, "wps", "90"},
        {"ms-office", 2000, "ms-office", "2000"},
        {"bogus", -5, "auto", "60"},
    };
    for (const auto& c : cases) {
        cfg_.cfg->Set(config::keys::PrintJobOfficeEngine, c.engine);
        cfg_.cfg->Set(config::keys::PrintJobOfficeTimeoutSeconds, c.timeout);
        std::vector<std::string> seen;
        std::optional<base::Context::Clock::duration> left;
        Client client(
            cfg_.cfg,
            [&](const base::Context& ctx, const fs::path&, const std::vector<std::string>& args) {
                seen = args;
                // Measured inside the runner, where the deadline is already set but no program
                // time has passed. Convert gives its context a deadline on every run, so the
                // dereference holds.
                left = *ctx.Deadline() - base::Context::Clock::now();
                // A minimal success record, enough for Convert to return a result and for the test
                // to go on to the arguments.
                return platform::process::RunOutcome{{0, R"({"ok":true,"engine":"lo-word"})", "", {}}, std::nullopt};
            },
            [] { return Result<fs::path>(fs::path("/nowhere/tellam")); });
        // Set after the client is built, which works because settings are read at each call. The
        // script only has to exist as a regular file; the lambda runner never starts it.
        cfg_.cfg->Set(config::keys::PrintJobPagewellPath, Script(dir_.path(), "pagewell", "exit 0").string());
        ASSERT_TRUE(client.Convert(base::Context::Background(), "/in/a.docx", "/out/a.pdf"));
        EXPECT_EQ(seen, (std::vector<std::string>{"convert", "--input", "/in/a.docx", "--output", "/out/a.pdf", "--engine",
                                                  c.wantEngine, "--timeout", c.wantTimeout}));
        // The program ends itself at T; the client gives it 15 seconds more.
        const auto want = std::chrono::seconds(std::stoll(c.wantTimeout) + 15);
        ASSERT_TRUE(left);
        // The time left can only be below the full limit, and ten seconds of slack allow for a
        // slow machine: for a timeout of 90 it must lie above 95 and at most at 105 seconds.
        EXPECT_LE(*left, want);
        EXPECT_GT(*left, want - 10s);
    }
}

TEST_F(ClientTest, TheDeadlineOutweighsWhateverTheProgramWrote) {
    // The first body leaves a record cut off, the second writes a complete success before it
    // hangs. The second would pass as a conversion if the output were read before the context. The
    // sleep of 60 seconds is shorter than the client's own 75, so only the caller's 500 ms can
    // produce the timeout.
    for (const char* body : {R"(printf '{"ok":tr'; sleep 60)", R"(echo '{"ok":true,"engine":"lo-word"}'; sleep 60)"}) {
        auto client = WithProgram(body);
        const ConversionError got = Failure(Convert(*client, base::Context::Background().WithTimeout(500ms)));
        EXPECT_EQ(got.Code, "office_timeout") << body;
        EXPECT_EQ(got.Stage, "export");
        EXPECT_EQ(got.Message, "Word/Excel 转换超时，请检查文件是否弹出了需要确认的对话框");
        // The cause must survive the wrapping, so that callers can still test for the deadline
        // error itself.
        ASSERT_TRUE(got.Err);
        EXPECT_TRUE(got.Err->Is(base::ErrDeadlineExceeded));
    }
}

TEST_F(ClientTest, FindsTheProgramInItsPlacesAndOnlyThereWhenConfigured) {
    testing::ScopedDataDir data;
    const fs::path own = dir_.path() / "app" / "tellam";
    const auto ownFn = [own] { return Result<fs::path>(own); };
    // Points PATH at a folder that is never created, so a pagewell installed on the machine cannot
    // be found and spoil the first check.
    testing::ScopedEnv path("PATH", (dir_.path() / "empty").string());
    const auto runner = [](const base::Context&, const fs::path&, const std::vector<std::string>&) {
        // Never called in this test: Executable() starts nothing, and the Convert at the end fails
        // before it reaches the runner.
        return platform::process::RunOutcome{};
    };
    Client client(cfg_.cfg, runner, ownFn);
    auto none = client.Executable();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Text(), "未找到 pagewell，请重新安装程序");

    // Scripts are added from the lowest priority to the highest and none is removed. Each check
    // therefore proves that the new place wins over all the earlier ones; adding them in another
    // order would prove less.
    const auto onPath = Script(dir_.path() / "bin", "pagewell", "");
    testing::ScopedEnv withBin("PATH", (dir_.path() / "bin").string());
    EXPECT_EQ(client.Executable().value_or(""), onPath);
    const auto inData = Script(data.data_dir() / "tools", "pagewell", "");
    EXPECT_EQ(client.Executable().value_or(""), inData);
    const auto beside = Script(own.parent_path(), "pagewell", "");
    EXPECT_EQ(client.Executable().value_or(""), beside);
    const auto tools = Script(own.parent_path() / "tools", "pagewell", "");
    EXPECT_EQ(client.Executable().value_or(""), tools);

    // All four scripts are still in place, so this failure shows that a configured path rules out
    // the search. The blanks around the path must be gone from the error text.
    const std::string missing = (dir_.path() / "gone" / "pagewell").string();
    cfg_.cfg->Set(config::keys::PrintJobPagewellPath, "  " + missing + " ");
    auto configured = client.Executable();
    ASSERT_FALSE(configured);
    EXPECT_EQ(configured.error().Text(), "配置的转换助手路径不存在：" + missing);
    // Through Convert, the same failure becomes a conversion error with its own code, stage and
    // message.
    const ConversionError got = Failure(client.Convert(base::Context::Background(), "/a.docx", "/a.pdf"));
    EXPECT_EQ(got.Code, "office_engine_missing");
    EXPECT_EQ(got.Stage, "engine");
    EXPECT_EQ(got.Message, "未检测到 Word/Excel 转换助手，请重新安装程序");
}

TEST_F(ClientTest, ProbesThroughTheProgram) {
    // The script saves its arguments in a file beside itself for the check below. Its answer says
    // ok=false, yet the rows must still come back, because Probe reads only the list.
    auto client = WithProgram(R"(echo "$@" > "$(dirname "$0")/args"; echo '{"ok":false,"probes":[{"kind":"word","progId":"soffice","engine":"lo-word","available":true,"name":"LibreOffice","version":"7.4"}]}')");
    auto rows = client->Probe(base::Context::Background(), docproc::ProbeMode::Quick);
    ASSERT_TRUE(rows) << rows.error().Text();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].ProgID, "soffice");
    EXPECT_TRUE((*rows)[0].Available);
    EXPECT_EQ((*rows)[0].Version, "7.4");
    std::ifstream args(dir_.path() / "args");
    std::string line;
    std::getline(args, line);
    EXPECT_EQ(line, "probe --quick");

    // A clean exit with no output is still an error: the decoding error is joined to the probe's
    // own text after a colon.
    auto silent = WithProgram("exit 0");
    auto failed = silent->Probe(base::Context::Background(), docproc::ProbeMode::Full);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().Text(), "解析转换引擎探测结果失败: 没有 JSON 输出");
}

// The client, the real pagewell and a stand-in office that hangs: cancelling
// the conversion ends all three and leaves no folder behind.
TEST_F(ClientTest, ACancelledConversionLeavesNoProcessAndNoFolder) {
    const fs::path bin = dir_.path() / "bin";
    // Answers a version query at once; any other call writes its process id and loops for good.
    // The pid file thus shows that a conversion has begun, not just a version check.
    Script(bin, "soffice",
           "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 'LibreOffice 9.9'; exit 0; }; done\n"
           "echo $$ > \"$(dirname \"$0\")/pid\"; while :; do sleep 0.05; done");
    // The scripted soffice comes first and hides an installed one. The system folders stay on PATH
    // because the script needs dirname and sleep.
    testing::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    cfg_.cfg->Set(config::keys::PrintJobPagewellPath, std::string(TELLAM_PAGEWELL));
    auto client = NewClient(cfg_.cfg);
    const fs::path work = dir_.path() / "work";
    fs::create_directories(work);
    testing::WriteDocx(work / "in.docx", 1);
    // The 120 seconds also bound the canceller's wait: if the office never starts, the context
    // ends, the loop stops and join() can return.
    auto [ctx, cancel] = base::Context::Background().WithTimeout(120s).WithCancel();
    std::thread canceller([&, c = cancel] {
        // Two seconds into the run, and only once the office has started.
        const auto at = base::Context::Clock::now() + 2s;
        while ((!fs::exists(bin / "pid") || base::Context::Clock::now() < at) && !ctx.Done())
            std::this_thread::sleep_for(20ms);
        c();
    });
    auto r = client->Convert(ctx, work / "in.docx", work / "out.pdf");
    // Joined before the first ASSERT: an early return with the thread still joinable would call
    // std::terminate.
    canceller.join();
    const ConversionError got = Failure(r);
    EXPECT_EQ(got.Code, "office_convert_failed");
    EXPECT_EQ(got.Message, "Word/Excel 转换已取消");
    int pid = 0;
    std::ifstream(bin / "pid") >> pid;
    // If the file could not be read, the pid is 0, and the test stops here instead of watching a
    // wrong /proc entry.
    ASSERT_GT(pid, 0);
    // The office's group is ended by pagewell on its way out; allow for the
    // kernel to deliver it.
    const auto until = base::Context::Clock::now() + 30s;
    while (fs::exists("/proc/" + std::to_string(pid)) && base::Context::Clock::now() < until) {
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat") >> std::ws, stat);
        // In /proc stat the state letter follows the command name in brackets. Z is a zombie: the
        // process has ended and only waits for its parent to collect it, so it counts as gone.
        if (stat.find(") Z") != std::string::npos) break;
        std::this_thread::sleep_for(20ms);
    }
    // Read once more because the loop may have ended at its time limit. A process that no longer
    // exists leaves the text empty.
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat") >> std::ws, stat);
    EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << stat;
    // rfind with position 0 returns 0 only when the name starts with the prefix, so a leftover
    // working folder fails here.
    for (const auto& e : fs::directory_iterator(work)) EXPECT_NE(e.path().filename().string().rfind(".pagewell-", 0), 0u);
    EXPECT_FALSE(fs::exists(work / "out.pdf"));
}

TEST(ClientHelpers, NormalisesCodesAndKeepsTheTailOfTheErrorOutput) {
    for (const char* kept : {"office_busy", "unsupported", "office_timeout", "office_encrypted", "office_convert_failed",
                             "office_engine_missing"})
        EXPECT_EQ(normalizeCode(kept), kept);
    // An empty code and one in the wrong case both fall back to the general failure, since the
    // match is exact.
    EXPECT_EQ(normalizeCode(""), "office_convert_failed");
    EXPECT_EQ(normalizeCode("Office_Busy"), "office_convert_failed");
    // Blank input gives an empty detail, a Windows line break separates lines like a plain one,
    // and a text without any break is returned whole.
    EXPECT_EQ(tailDetail("  \n"), "");
    EXPECT_EQ(tailDetail("one\r\ntwo\n"), "two");
    EXPECT_EQ(tailDetail("single"), "single");
}

}  // namespace
}  // namespace tellam::infra::pagewell
