/*
 * Exercises the service without a printer: one fake stands in for the document processor, another
 * for the executor, and a clock set by hand decides expiry. The fakes record what they receive, so
 * tests compare page lists, copies and specs directly. The PDFs are real files, and the blank page
 * is added by the real docproc function, so the page count of the file sent in the second pass is
 * checked too. Each test starts with fresh fakes and a fresh temporary folder, and changes the
 * fakes' switches to bring about a failure.
 */
#include "infra/printkit/printkit.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "infra/docproc/errors.h"
#include "testing/print_files.h"
#include "testing/temp_dir.h"

namespace tellam::infra::printkit {
namespace {

namespace fs = std::filesystem;
using base::Context;

// Accepts every path ending in ".pdf" as a 3-page PDF, refuses the rest.
class FakeProcessor final : public docproc::Processor {
public:
    // Every path is recorded, refused ones included, so a test can tell which paths got past the
    // service's own checks.
    tellam::Result<docproc::Info> Inspect(const Context&, const fs::path& p) override {
        inspected.push_back(p.string());
        if (docproc::extOf(p.string()) != ".pdf") {
            // The inner cause is there to show that it stays out of the item's reason;
            // AnalyzeChecksPathsAndBatchLimits expects only the text before it.
            return Fail(docproc::Reject("unsupported", "不支持的文件类型：" + docproc::extOf(p.string()),
                                        tellam::Error::New("底层原因")));
        }
        // The 3 and the 42 come back as pageCount and size in the expected JSON.
        return docproc::Info{"pdf", 3, "pdf", "", 42, ""};
    }
    // Writes nothing to the destination. It keeps the spec as the service passed it on, and
    // through Inspect it adds the source to the recorded paths.
    tellam::Result<docproc::Info> Prepare(const Context& ctx, const fs::path& s, const fs::path&,
                                          const printspec::Spec& spec) override {
        preparedWith = spec;
        return Inspect(ctx, s);
    }
    std::vector<std::string> inspected;
    printspec::Spec preparedWith;
};

// Records each job with the pages of the file it was given.
class FakeExecutor final : public printjob::Executor {
public:
    printjob::Outcome Print(const Context&, const printjob::Job& job) override {
        // The file is looked at during the call, because the service deletes the blank-page copy
        // and the test page soon after Print returns.
        Sent s{job, {}, fs::exists(job.FilePath)};
        if (s.existed) s.filePages = testing::PageNumbers(testing::PageWidths(job.FilePath));
        // Recorded before the failure switch is read, so sent counts attempts and not successes.
        sent.push_back(s);
        if (failPrint) return {printjob::Result{}, Fail("打印失败：卡纸")};
        return {printjob::Result{0, "", "", {}}, Ok()};
    }
    Status Ready(const Context&, std::string_view) override {
        if (offline) return Fail("打印机脱机");
        return Ok();
    }
    // "x" plays the unknown printer, and an empty name resolves to "Default", which the tokens
    // then report.
    tellam::Result<std::string> ResolvePrinter(std::string_view name) override {
        if (name == "x") return Fail("打印机「x」不存在或未连接");
        return std::string(name.empty() ? "Default" : name);
    }
    tellam::Result<std::string> SumatraPath() override { return std::string("/run/cups/cups.sock"); }
    bool Supported() override { return supported; }
    tellam::Result<bool> SupportsDuplex(std::string_view) override { return duplex; }

    struct Sent {
        printjob::Job job;
        std::vector<int> filePages;
        bool existed;
    };
    std::vector<Sent> sent;
    bool offline = false, supported = true, failPrint = false;
    // Holds a successful answer of no, which is what brings on manual duplex; a failed query would
    // not.
    tellam::Result<bool> duplex = false;
};

class ServiceTest : public ::testing::Test {
protected:
    // A fixed start lets expiry times be compared exactly. The member initialisers have run by the
    // time of this call, so the fakes and the clock are ready for Rebuild.
    ServiceTest() : clock_(std::chrono::system_clock::from_time_t(1'800'000'000)) { Rebuild(); }
    // appendBlankPage and pendingTTL stay at their defaults, so the real blank page function and
    // the 30-minute lifetime are under test. The service keeps a pointer to clock_, which is
    // declared before svc_ and so outlives the fixture's own reference to it.
    void Rebuild() {
        Service::Options o;
        o.clock = &clock_;
        svc_ = std::make_shared<Service>(docs_, exec_, nullptr, o);
    }
    // Two copies, so that a lost copy count would show against the default of one. No printer is
    // named, so the job goes to "Default".
    printspec::Spec TwoSided() {
        printspec::Spec s;
        s.PaperSize = "A4";
        s.Duplex = true;
        s.Copies = 2;
        return s;
    }
    // The name carries the page count, so asking twice for the same count rewrites the same file.
    fs::path Doc(int pages) {
        fs::path p = dir_.path() / ("doc" + std::to_string(pages) + ".pdf");
        testing::WriteNumberedPDF(p, pages);
        return p;
    }

    testing::TempDir dir_;
    base::FakeClock clock_;
    std::shared_ptr<FakeProcessor> docs_ = std::make_shared<FakeProcessor>();
    std::shared_ptr<FakeExecutor> exec_ = std::make_shared<FakeExecutor>();
    std::shared_ptr<Service> svc_;
};

TEST_F(ServiceTest, AnalyzeChecksPathsAndBatchLimits) {
    auto empty = svc_->Analyze(Context::Background(), {});
    ASSERT_TRUE(empty);
    // No paths at all is a success with nothing in it, and items must still be written as an
    // array.
    EXPECT_EQ(nlohmann::json(*empty).dump(), R"({"acceptedCount":0,"ignoredCount":0,"items":[]})");

    // One more than the limit of 200; the paths need not exist, as the count alone refuses them.
    auto many = svc_->Analyze(Context::Background(), std::vector<std::string>(201, "/a.pdf"));
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error().Text(), "一次最多导入 200 个文件");
    // 51 Word files, filled up with 9 PDFs to 60. That is well under the general limit, and only
    // the 51 count towards the Office limit of 50. The upper-case extension has to count as well.
    std::vector<std::string> mixed(51, "/a.DOCX");
    mixed.resize(60, "/b.pdf");
    auto office = svc_->Analyze(Context::Background(), mixed);
    ASSERT_FALSE(office);
    EXPECT_EQ(office.error().Text(), "一次最多导入 50 个 Word/Excel 文件（本批 51 个），请分批导入");
    // Both refusals come before the first file is inspected.
    EXPECT_TRUE(docs_->inspected.empty());

    // Seven paths, of which only the sixth is accepted. The first five fail on the path text alone
    // and the last on its file type.
    auto got = svc_->Analyze(Context::Background(),
                             {" ", "rel/a.pdf", "\\\\host\\share\\a.pdf", "//host/a.pdf", "/x/../a.pdf", "/a/b.pdf",
                              "/a/c.bmp"});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->AcceptedCount, 1);
    EXPECT_EQ(got->IgnoredCount, 6);
    const std::vector<std::string> reasons = {"文件路径为空",
                                              "文件路径必须是绝对路径",
                                              "不支持网络路径或被设备路径，请先把文件复制到本机",
                                              "不支持网络路径或被设备路径，请先把文件复制到本机",
                                              "文件路径非法",
                                              "",
                                              "不支持的文件类型：.bmp"};
    for (std::size_t i = 0; i < reasons.size(); ++i) EXPECT_EQ(got->Items[i].Reason, reasons[i]) << i;
    EXPECT_EQ(got->Items[0].Code, "invalid");
    EXPECT_EQ(got->Items[6].Code, "unsupported");
    // Only paths that pass the service's own checks reach the processor, in their given order.
    EXPECT_EQ(docs_->inspected, (std::vector<std::string>{"/a/b.pdf", "/a/c.bmp"}));
    const nlohmann::json item = got->Items[5];
    // The keys come in alphabetical order because nlohmann::json keeps its objects sorted,
    // whatever order to_json names them in.
    EXPECT_EQ(item.dump(),
              R"({"accepted":true,"code":"","fileName":"b.pdf","fileType":"pdf","pageCount":3,"pageSource":"pdf","path":"/a/b.pdf","reason":"","size":42,"warn":""})");
    // A refused item still gets its file name, here cut at a backslash.
    EXPECT_EQ(got->Items[2].FileName, "a.pdf");
}

// With a printer that answers yes, the job goes out whole and two-sided, with an empty page list,
// and no token is left waiting.
TEST_F(ServiceTest, PrinterThatPrintsBothSidesGetsOneJob) {
    exec_->duplex = true;
    auto r = svc_->Print(Context::Background(), {Doc(3).string(), 3, TwoSided()});
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_FALSE(r->ManualDuplex);
    ASSERT_EQ(exec_->sent.size(), 1u);
    EXPECT_TRUE(exec_->sent[0].job.Duplex);
    EXPECT_TRUE(exec_->sent[0].job.PageList.empty());
    EXPECT_EQ(exec_->sent[0].job.Copies, 2);
    EXPECT_EQ(svc_->PendingManualDuplex(), 0);
}

TEST_F(ServiceTest, ManualDuplexOddThenEvenDescending) {
    struct Case {
        int pages;
        std::vector<int> odd, even;
        bool blankCopy;
    };
    // Five pages get a blank sixth, four need no copy, and a single page is followed by a blank
    // second one.
    const Case cases[] = {
        {5, {1, 3, 5}, {6, 4, 2}, true},
        {4, {1, 3}, {4, 2}, false},
        {1, {1}, {2}, true},
    };
    for (const auto& c : cases) {
        // Cleared so that index 0 is the first pass and index 1 the second in each case.
        exec_->sent.clear();
        const fs::path doc = Doc(c.pages);
        auto r = svc_->Print(Context::Background(), {doc.string(), c.pages, TwoSided()});
        ASSERT_TRUE(r) << r.error().Text();
        ASSERT_TRUE(r->ManualDuplex);
        const ManualDuplex& md = *r->ManualDuplex;
        // 16 random bytes written as two hex digits each.
        EXPECT_EQ(md.Token.size(), 32u);
        EXPECT_EQ(md.Token.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(md.PrinterName, "Default");
        EXPECT_EQ(md.PageCount, c.pages);
        EXPECT_EQ(md.Copies, 2);
        // The clock stands still between the calls, so the lifetime can be checked to the tick.
        EXPECT_EQ(md.ExpiresAt, clock_.Now() + std::chrono::minutes(30));
        ASSERT_EQ(exec_->sent.size(), 1u);
        EXPECT_EQ(exec_->sent[0].job.PageList, c.odd);
        EXPECT_FALSE(exec_->sent[0].job.Duplex);

        ASSERT_TRUE(svc_->ContinueManualDuplex(Context::Background(), md.Token));
        ASSERT_EQ(exec_->sent.size(), 2u);
        const auto& even = exec_->sent[1];
        EXPECT_EQ(even.job.PageList, c.even) << c.pages;
        EXPECT_FALSE(even.job.Duplex);
        // An odd count prints its second pass from the copy beside the document, an even count
        // from the document itself.
        EXPECT_EQ(even.job.FilePath, c.blankCopy ? doc.string() + ".duplex-even.pdf" : doc.string());
        // For five pages the copy must hold six; the fake counted them while the copy still
        // existed.
        EXPECT_EQ(even.filePages.size(), static_cast<std::size_t>(c.pages + (c.blankCopy ? 1 : 0)));
        EXPECT_FALSE(fs::exists(doc.string() + ".duplex-even.pdf"));
        // The first success consumed the token, so a second click cannot print the even pages
        // twice.
        auto again = svc_->ContinueManualDuplex(Context::Background(), md.Token);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().Text(), "没有等待翻面的打印任务，请重新打印");
    }
}

TEST_F(ServiceTest, FailedSecondPassKeepsTheTokenUntilItsExpiry) {
    auto r = svc_->Print(Context::Background(), {Doc(4).string(), 4, TwoSided()});
    ASSERT_TRUE(r && r->ManualDuplex);
    const std::string token = r->ManualDuplex->Token;

    // Two different failures in a row, first in the readiness check and then in printing; after
    // each the job must be back, so one is still waiting afterwards.
    exec_->offline = true;
    auto offline = svc_->ContinueManualDuplex(Context::Background(), token);
    ASSERT_FALSE(offline);
    EXPECT_EQ(offline.error().Text(), "打印机脱机");
    exec_->offline = false;
    exec_->failPrint = true;
    EXPECT_FALSE(svc_->ContinueManualDuplex(Context::Background(), token));
    exec_->failPrint = false;
    EXPECT_EQ(svc_->PendingManualDuplex(), 1);

    // One minute short of the 30. The failures must neither have used up the token nor shortened
    // its life.
    clock_.Advance(std::chrono::minutes(29));
    ASSERT_TRUE(svc_->ContinueManualDuplex(Context::Background(), token));

    // Expired exactly at the clock's time.
    auto late = svc_->Print(Context::Background(), {Doc(2).string(), 2, TwoSided()});
    ASSERT_TRUE(late && late->ManualDuplex);
    // The job is dropped when the clock equals its expiry, not one tick later.
    clock_.Set(late->ManualDuplex->ExpiresAt);
    EXPECT_EQ(svc_->PendingManualDuplex(), 0);
    EXPECT_FALSE(svc_->ContinueManualDuplex(Context::Background(), late->ManualDuplex->Token));

    auto cancelled = svc_->Print(Context::Background(), {Doc(2).string(), 2, TwoSided()});
    ASSERT_TRUE(cancelled && cancelled->ManualDuplex);
    svc_->CancelManualDuplex(cancelled->ManualDuplex->Token);
    // Cancelling a token that was never issued must do nothing.
    svc_->CancelManualDuplex("never issued");
    EXPECT_FALSE(svc_->ContinueManualDuplex(Context::Background(), cancelled->ManualDuplex->Token));
}

TEST_F(ServiceTest, PrintRefusals) {
    printspec::Spec bad = TwoSided();
    // Paper names are case-sensitive: "a4" is refused where TwoSided's "A4" passes.
    bad.PaperSize = "a4";
    auto unknown = svc_->Print(Context::Background(), {Doc(1).string(), 1, bad});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().Text(), "未知的纸张规格");

    // A page count of 0 matters here because the fake printer cannot print both sides, which makes
    // the job a manual one.
    auto noCount = svc_->Print(Context::Background(), {Doc(3).string(), 0, TwoSided()});
    ASSERT_FALSE(noCount);
    EXPECT_EQ(noCount.error().Text(), "手动双面打印需要提供总页数");

    // The folder exists, so stat succeeds, and the regular-file check has to refuse it.
    auto folder = svc_->Print(Context::Background(), {dir_.path().string(), 1, TwoSided()});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().Text(), "打印文件不是普通文件");
    auto gone = svc_->Print(Context::Background(), {(dir_.path() / "none.pdf").string(), 1, TwoSided()});
    ASSERT_FALSE(gone);
    // Only the start is compared, since the rest is the operating system's own text.
    EXPECT_TRUE(gone.error().Text().starts_with("打印文件不存在或不可读: ")) << gone.error().Text();
    // None of the refusals above got as far as the executor's Print.
    EXPECT_TRUE(exec_->sent.empty());

    exec_->supported = false;
    auto unsupported = svc_->Print(Context::Background(), {Doc(1).string(), 1, TwoSided()});
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error().Text(), "当前系统不支持文档打印（仅 Windows）");
    // Support is checked before the path, so the error is the unsupported message even though the
    // fake could give a path.
    EXPECT_FALSE(svc_->ToolStatus().Supported);
    EXPECT_EQ(svc_->ToolStatus().Err->Text(), "当前系统不支持文档打印（仅 Windows）");
    EXPECT_FALSE(svc_->TestPrint(Context::Background(), TwoSided()));
}

TEST_F(ServiceTest, TestPrintSendsOneCopyAndLeavesNothing) {
    testing::ScopedEnv tmp("TMPDIR", dir_.path().string());
    // Counts the entries so that the last check can show that neither the successful run nor the
    // refused one left a folder behind.
    const auto before = std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator());
    ASSERT_TRUE(svc_->TestPrint(Context::Background(), TwoSided()));
    ASSERT_EQ(exec_->sent.size(), 1u);
    EXPECT_EQ(exec_->sent[0].job.Copies, 1);
    // The page must still be on disk while the executor has it, although it is gone once TestPrint
    // returns.
    EXPECT_TRUE(exec_->sent[0].existed);
    EXPECT_EQ(exec_->sent[0].filePages.size(), 1u);
    EXPECT_FALSE(exec_->sent[0].job.Duplex) << "manual duplex is not asked of the printer";

    printspec::Spec missing = TwoSided();
    missing.PrinterName = "x";
    auto err = svc_->TestPrint(Context::Background(), missing);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().Text(), "打印机「x」不存在或未连接");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), before);
}

TEST_F(ServiceTest, PrepareNormalisesAndOfficeFallbacks) {
    printspec::Spec s;
    s.PaperSize = "A3";
    // An unknown colour mode is not refused like an unknown paper size but becomes "mono"; Copies,
    // not set here, comes out as 1.
    s.ColorMode = "rainbow";
    ASSERT_TRUE(svc_->Prepare(Context::Background(), "/a.pdf", dir_.path() / "out.pdf", s));
    EXPECT_EQ(docs_->preparedWith.ColorMode, "mono");
    EXPECT_EQ(docs_->preparedWith.Copies, 1);

    // The fake is not a PDFProcessor, so both Office calls take their fallback.
    const auto office = svc_->OfficeStatus(Context::Background());
    EXPECT_FALSE(office.OK);
    EXPECT_EQ(office.Error, "未启用 Word/Excel 转换");
    // The -1 would show an error, so 0 here is a real answer.
    EXPECT_EQ(svc_->PruneOfficeCache(clock_.Now(), std::chrono::hours(1)).value_or(-1), 0);
    EXPECT_EQ(svc_->ToolStatus().Path, "/run/cups/cups.sock");
}

}  // namespace
}  // namespace tellam::infra::printkit
