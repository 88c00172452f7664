/*
 * Checks option building and failure texts directly, then runs Cups against an in-memory backend
 * with PDF files in a temporary folder. The fixture writes a four-page document and owns the fake.
 * A test sets the fake's fields, gets an executor from Make, and compares the returned code, text
 * and ExitCode with what reached submit. The fake keeps its record of submissions for the length
 * of a test, so the indexes and counts in later steps depend on the jobs sent earlier in that
 * test.
 */
#include "infra/printjob/printjob.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "testing/print_files.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::infra::printjob {
namespace {

namespace fs = std::filesystem;
using Options = std::vector<std::pair<std::string, std::string>>;

// An error without the executor's payload gives an empty string, so a comparison with a code fails
// instead of dereferencing null.
std::string CodeOf(const tellam::Error& e) {
    const auto* p = e.As<Error>();
    return p != nullptr ? p->Code : "";
}

TEST(BuildOptions, TurnsTheJobIntoIppOptions) {
    struct Case {
        const char* name;
        Job job;
        Options want;
    };
    // Starts from a plain A4 job and applies one change to it, so that a case names just the
    // fields that matter to it.
    auto job = [](auto change) {
        Job j;
        j.PaperSize = "A4";
        j.ColorMode = "mono";
        j.Orientation = "portrait";
        j.ScaleMode = "fit";
        change(j);
        return j;
    };
    const Case cases[] = {
        {"plain A4", job([](Job&) {}),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"}, {"media", "iso_a4_210x297mm"},
          {"orientation-requested", "3"}, {"print-scaling", "fit"}}},
        {"three A3 landscape", job([](Job& j) {
             // PageList is set here but missing from the expected options: the pages are chosen by
             // the PDF that is sent, not by an option.
             j.Copies = 3, j.Duplex = true, j.ColorMode = "color", j.PaperSize = "A3", j.Orientation = "landscape",
             j.ScaleMode = "actual", j.PageList = {1, 3, 5};
         }),
         {{"copies", "3"}, {"sides", "two-sided-long-edge"}, {"print-color-mode", "color"}, {"media", "iso_a3_297x420mm"},
          {"orientation-requested", "4"}, {"print-scaling", "none"}}},
        {"A4 landscape: the media stays portrait", job([](Job& j) { j.Orientation = "landscape"; }),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"}, {"media", "iso_a4_210x297mm"},
          {"orientation-requested", "4"}, {"print-scaling", "fit"}}},
        {"photo paper shrink", job([](Job& j) { j.PaperSize = "6inch", j.ScaleMode = "shrink"; }),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"}, {"media", "na_index-4x6_4x6in"},
          {"orientation-requested", "3"}, {"print-scaling", "auto-fit"}}},
        {"custom wide stays portrait form", job([](Job& j) {
             // Width and height come in landscape form. The media is expected with the sides
             // swapped, and the turn shows only in orientation-requested "4".
             j.PaperSize = "custom", j.PaperWidthMM = 297, j.PaperHeightMM = 210, j.Orientation = "landscape";
         }),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"},
          {"media", "custom_210x297mm_210x297mm"}, {"orientation-requested", "4"}, {"print-scaling", "fit"}}},
        {"custom fraction", job([](Job& j) { j.PaperSize = "custom", j.PaperWidthMM = 101.6, j.PaperHeightMM = 152.4; }),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"},
          {"media", "custom_101.6x152.4mm_101.6x152.4mm"}, {"orientation-requested", "3"}, {"print-scaling", "fit"}}},
        {"custom without width", job([](Job& j) { j.PaperSize = "custom", j.PaperHeightMM = 100; }),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"}, {"orientation-requested", "3"},
          {"print-scaling", "fit"}}},
        {"driver form wins, trimmed", job([](Job& j) { j.PaperFormName = "  Letter  ", j.PaperSize = "A3"; }),
         {{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"}, {"media", "Letter"},
          {"orientation-requested", "3"}, {"print-scaling", "fit"}}},
    };
    // The comparison covers the order of the options as well as their values, since both sides are
    // vectors of pairs.
    for (const auto& c : cases) EXPECT_EQ(BuildOptions(c.job), c.want) << c.name;
}

TEST(PrintableError, LastLineOrFailureOrExitCode) {
    Result two;
    two.ExitCode = 1;
    // The trailing newline is deliberate: without the trim before the cut, the last line would be
    // empty.
    two.Stderr = "first\nsecond line\n";
    EXPECT_EQ(printableError(two, std::nullopt), "打印失败：second line");
    Result out;
    // Stderr is empty, so standard output is used. Its 300 bytes are cut to 160, not counting the
    // prefix.
    out.Stdout = std::string(300, 'x');
    EXPECT_EQ(printableError(out, std::nullopt), "打印失败：" + std::string(160, 'x'));
    // With no output at all, the same run gives the exit code, or the failure's text once one is
    // passed.
    Result none;
    none.ExitCode = 1;
    EXPECT_EQ(printableError(none, std::nullopt), "打印失败（退出码 1）");
    EXPECT_EQ(printableError(none, tellam::Error::New("坏了")), "打印失败：坏了");
}

// A backend of two printers that records what was submitted.
struct FakeBackend {
    // The flag marks the default printer, so an empty printer name resolves to "BÜRO Laser". Its
    // umlaut also puts the case folding beyond ASCII to use.
    std::vector<platform::spooler::Info> printers{{"BÜRO Laser", true}, {"tellam-receipt", false}};
    Status ready = Ok();
    // Three states matter: no value leaves the backend without a duplex query, a held bool is the
    // answer, and a held error is a query that failed.
    std::optional<tellam::Result<bool>> duplex;
    bool serverUp = true;
    // Stands for the wait inside submit. It succeeds at once by default; tests replace it to block
    // until the context ends or to report a failed job.
    std::function<Result(const base::Context&)> run = [](const base::Context&) {
        Result r;
        r.ExitCode = 0;
        return r;
    };
    struct Sent {
        std::string printer;
        std::vector<int> pages;
        Options options;
        bool fileExisted;
    };
    std::vector<Sent> sent;
    std::vector<fs::path> files;

    // The callbacks capture this, so the fake must outlive the executor and must not move. Later
    // changes to ready, serverUp, printers or run reach executors already made, but whether a
    // duplex query exists is settled at this call.
    Backend Make() {
        Backend b;
        b.listPrinters = [this]() -> tellam::Result<std::vector<platform::spooler::Info>> { return printers; };
        b.checkReady = [this](std::string_view) { return ready; };
        if (duplex) b.supportsDuplex = [this](std::string_view) { return *duplex; };
        b.server = [this]() -> tellam::Result<std::string> {
            if (!serverUp) return Fail("connection refused");
            return std::string("/run/cups/cups.sock");
        };
        b.submit = [this](const base::Context& ctx, const std::string& printer, const fs::path& pdf,
                          const Options& options) {
            files.push_back(pdf);
            // The pages are read during the call, because a private page folder is gone once Print
            // returns. They are recorded before run, so jobs that time out or fail are recorded
            // too.
            sent.push_back({printer, testing::PageNumbers(testing::PageWidths(pdf)), options, fs::exists(pdf)});
            return run(ctx);
        };
        return b;
    }
};

// Members are built in order and destroyed in reverse, so the temporary folder is removed after
// the fake and the configuration are gone.
class CupsExecutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdf_ = dir_.path() / "doc.pdf";
        testing::WriteNumberedPDF(pdf_, 4);
    }
    // Gives a new executor at each call over the same configuration and fake, so that a duplex
    // answer set in mid-test takes effect.
    Cups Make() { return Cups(cfg_.cfg, fake_.Make()); }
    // The default printer name is not the system default, so a test that wants default resolution
    // has to pass an empty name.
    Job JobFor(std::string printer = "tellam-receipt") {
        Job j;
        j.FilePath = pdf_.string();
        j.PrinterName = std::move(printer);
        j.PaperSize = "A4";
        return j;
    }

    testing::TempDir dir_;
    testing::TempConfig cfg_;
    FakeBackend fake_;
    fs::path pdf_;
};

TEST_F(CupsExecutorTest, ResolvesPrintersByFoldedCase) {
    auto exec = Make();
    // Spaces are trimmed and case is folded for the search, yet the listed spelling comes back.
    EXPECT_EQ(exec.ResolvePrinter("  büro laser ").value_or(""), "BÜRO Laser");
    EXPECT_EQ(exec.ResolvePrinter("").value_or(""), "BÜRO Laser");
    auto missing = exec.ResolvePrinter(" x ");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "打印机「x」不存在或未连接");
    EXPECT_EQ(CodeOf(missing.error()), "printer_missing");

    // With no entry flagged as default, an empty name must fail rather than fall back to the first
    // printer.
    fake_.printers = {{"tellam-receipt", false}};
    auto noDefault = Make().ResolvePrinter("");
    ASSERT_FALSE(noDefault);
    EXPECT_EQ(noDefault.error().Text(), "未找到系统默认打印机");
}

TEST_F(CupsExecutorTest, ReadyGivesTheSpecificReason) {
    // Unavailable puts the general lead before the reason. Ready must strip it from the text while
    // leaving the original error in reach of Is().
    fake_.ready = Fail(platform::spooler::Unavailable("打印队列已暂停"));
    auto paused = Make().Ready(base::Context::Background(), "tellam-receipt");
    ASSERT_FALSE(paused);
    EXPECT_EQ(paused.error().Text(), "打印队列已暂停");
    EXPECT_EQ(CodeOf(paused.error()), "printer_offline");
    EXPECT_TRUE(paused.error().Is(platform::spooler::ErrPrinterUnavailable));

    // A plain error doesn't match ErrPrinterUnavailable, so the general message leads and the
    // cause follows after the colon.
    fake_.ready = Fail("套接字错误");
    auto other = Make().Ready(base::Context::Background(), "tellam-receipt");
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().Text(), "打印机状态异常，未提交打印: 套接字错误");
}

TEST_F(CupsExecutorTest, RefusalsSendNothing) {
    Job gone = JobFor();
    // The path lies in the existing temporary folder but was never written, so stat itself fails.
    gone.FilePath = (dir_.path() / "none.pdf").string();
    auto missing = Make().Print(base::Context::Background(), gone);
    ASSERT_FALSE(missing.Err);
    EXPECT_EQ(CodeOf(missing.Err.error()), "file_missing");
    EXPECT_EQ(missing.Run.ExitCode, -1);

    // With an empty printer name the default must be resolved before the duplex query, and the
    // refusal has to name that printer.
    fake_.duplex = tellam::Result<bool>(false);
    Job two = JobFor("");
    two.Duplex = true;
    auto refused = Make().Print(base::Context::Background(), two);
    ASSERT_FALSE(refused.Err);
    EXPECT_EQ(CodeOf(refused.Err.error()), "duplex_unsupported");
    EXPECT_TRUE(refused.Err.error().Text().starts_with("打印机「BÜRO Laser」的当前驱动不支持双面打印"));
    EXPECT_EQ(refused.Run.ExitCode, -1);

    // The duplex answer is still false, but this job is one-sided and the service check comes
    // first in Print, so the missing server is what gets reported.
    fake_.serverUp = false;
    auto down = Make().Print(base::Context::Background(), JobFor());
    ASSERT_FALSE(down.Err);
    EXPECT_EQ(CodeOf(down.Err.error()), "sumatra_missing");
    EXPECT_EQ(down.Err.error().As<Error>()->Message, "无法连接打印服务（CUPS），请确认打印服务已启动");
    // Covers the three refusals above together: none of them may have reached submit.
    EXPECT_TRUE(fake_.sent.empty());

    // An unanswered duplex query sends the job two-sided.
    fake_.serverUp = true;
    fake_.duplex = tellam::Result<bool>(Fail("IPP 超时"));
    EXPECT_TRUE(Make().Print(base::Context::Background(), two).Err);
    ASSERT_EQ(fake_.sent.size(), 1u);
    EXPECT_EQ(fake_.sent[0].printer, "BÜRO Laser");
    // Index 1 is the sides option, by the fixed order of BuildOptions.
    EXPECT_EQ(fake_.sent[0].options[1].second, "two-sided-long-edge");
}

TEST_F(CupsExecutorTest, PageListIsSentAsAPDFOfThosePagesInOrder) {
    Job j = JobFor();
    // The entries 0 and -1 are dropped, and 4 stays before 2: the order is the caller's, not
    // ascending.
    j.PageList = {4, 0, 2, -1};
    auto out = Make().Print(base::Context::Background(), j);
    ASSERT_TRUE(out.Err) << out.Err.error().Text();
    ASSERT_EQ(fake_.sent.size(), 1u);
    EXPECT_EQ(fake_.sent[0].pages, (std::vector<int>{4, 2}));
    // The parent of the recorded path is the mkdtemp folder, so this checks that the whole folder
    // went, not just the PDF.
    EXPECT_FALSE(fs::exists(fake_.files[0].parent_path())) << "the private folder goes with the job";
    EXPECT_EQ(fs::status(fake_.files[0].parent_path()).type(), fs::file_type::not_found);

    Job all = JobFor();
    ASSERT_TRUE(Make().Print(base::Context::Background(), all).Err);
    EXPECT_EQ(fake_.sent[1].pages, (std::vector<int>{1, 2, 3, 4}));
    // Without a page list the source file itself is submitted and no copy is made.
    EXPECT_EQ(fake_.files[1], pdf_);

    Job beyond = JobFor();
    // The document has four pages, so building the selection fails before submit and the count of
    // sent jobs stays at two.
    beyond.PageList = {5};
    auto bad = Make().Print(base::Context::Background(), beyond);
    ASSERT_FALSE(bad.Err);
    EXPECT_EQ(CodeOf(bad.Err.error()), "print_failed");
    EXPECT_EQ(fake_.sent.size(), 2u);
}

TEST_F(CupsExecutorTest, OutcomesInOrder) {
    // The job's own time-out; the private page folder goes on that way out too.
    fake_.run = [](const base::Context& ctx) {
        // The 30 seconds are just an upper bound; the context is expected to end the wait far
        // sooner. The default Result has ExitCode -1, so a timeout code also shows that the
        // context is judged before the exit code.
        ctx.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        return Result{};
    };
    Job slow = JobFor();
    slow.Timeout = std::chrono::milliseconds(50);
    // One listed page is enough to have a private folder made, which the last check of this step
    // needs.
    slow.PageList = {1};
    auto timedOut = Make().Print(base::Context::Background(), slow);
    ASSERT_FALSE(timedOut.Err);
    EXPECT_EQ(CodeOf(timedOut.Err.error()), "timeout");
    EXPECT_EQ(timedOut.Err.error().As<Error>()->Message, "打印进程超时；作业可能已提交，请检查打印机后人工核对");
    EXPECT_FALSE(fs::exists(fake_.files.back().parent_path()));

    // No time-out of its own: printJob.timeoutSeconds.
    cfg_.cfg->Set(config::keys::PrintJobTimeoutSeconds, int64_t{1});
    const auto start = std::chrono::steady_clock::now();
    auto configured = Make().Print(base::Context::Background(), JobFor());
    EXPECT_EQ(CodeOf(configured.Err.error()), "timeout");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    auto [ctx, cancel] = base::Context::Background().WithCancel();
    // The cancel comes after 20 ms, well within the one-second limit still configured, so the
    // context ends by cancellation and not by its deadline.
    std::thread later([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel();
    });
    auto cancelled = Make().Print(ctx, JobFor());
    // The thread holds cancel by reference and must be joined before that goes out of scope.
    later.join();
    EXPECT_EQ(CodeOf(cancelled.Err.error()), "interrupted");
    EXPECT_EQ(cancelled.Err.error().As<Error>()->Message, "打印已取消");

    fake_.run = [](const base::Context&) {
        Result r;
        r.ExitCode = 1;
        // Only the last line should reach the message, and the exit code 1 must come back
        // unchanged in Run.
        r.Stderr = "filter failed\njob aborted by the printer";
        return r;
    };
    auto failed = Make().Print(base::Context::Background(), JobFor());
    EXPECT_EQ(CodeOf(failed.Err.error()), "print_failed");
    EXPECT_EQ(failed.Err.error().Text(), "打印失败：job aborted by the printer");
    EXPECT_EQ(failed.Run.ExitCode, 1);
}

TEST(CupsExecutorTimeout, DefaultFromTheStoreAtConstruction) {
    // An empty Backend will do, as the constructor only stores it and calls none of its functions.
    EXPECT_EQ(Cups(nullptr, Backend{}).DefaultTimeout(), std::chrono::seconds(120));
    testing::TempConfig cfg;
    // Zero counts as not set and gives the 120-second fallback. A new Cups is made after each
    // change because DefaultTimeout() returns the value read at construction.
    cfg.cfg->Set(config::keys::PrintJobTimeoutSeconds, int64_t{0});
    EXPECT_EQ(Cups(cfg.cfg, Backend{}).DefaultTimeout(), std::chrono::seconds(120));
    cfg.cfg->Set(config::keys::PrintJobTimeoutSeconds, int64_t{7});
    EXPECT_EQ(Cups(cfg.cfg, Backend{}).DefaultTimeout(), std::chrono::seconds(7));
}

}  // namespace
}  // namespace tellam::infra::printjob
