/*
 * Drives the service and the print executor against a live CUPS server whose queue delivers to a
 * socket sink owned by the fixture. A test submits a document, waits for the sink to receive it,
 * and then checks the delivered bytes or pages; some also ask CUPS what it recorded for the job,
 * using the id parsed from the submit output. The numbered PDFs give pages telling widths, so page
 * numbers are recovered from widths alone. The fixture needs CUPS_SERVER and
 * TELLAM_TEST_CUPS_QUEUE in the environment and skips otherwise, and its sink must be listening
 * before the first job goes out.
 */
#include <cups/cups.h>

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "infra/docproc/processor.h"
#include "infra/pagewell/client.h"
#include "infra/printjob/printjob.h"
#include "infra/printkit/printkit.h"
#include "testing/office_documents.h"
#include "testing/print_files.h"
#include "testing/temp_config.h"
#include "testing/print_sink.h"
#include "testing/temp_dir.h"

namespace tellam::infra::printkit {
namespace {

namespace fs = std::filesystem;
using base::Context;
using Options = std::vector<std::pair<std::string, std::string>>;

// An unset variable reads the same as an empty one, and a null pointer never reaches the
// std::string constructor.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The attributes CUPS recorded for a job, as text (enums by their names:
// orientation-requested 4 reads "landscape").
std::map<std::string, std::string> JobAttributes(int job) {
    std::map<std::string, std::string> out;
    // A blocking connect, given up after 5000 ms. Failure gives an empty map, so a caller's at()
    // throws and the test fails there.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    if (http == nullptr) return out;
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    // ippNewRequest has already put the charset and language first, where IPP wants them, so the
    // job URI can follow directly.
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    // cupsDoRequest frees the request itself, even on failure; only the response is left to
    // delete.
    ipp_t* resp = cupsDoRequest(http, req, "/");
    for (ipp_attribute_t* a = resp != nullptr ? ippFirstAttribute(resp) : nullptr; a != nullptr; a = ippNextAttribute(resp)) {
        // The separators between attribute groups have no name, and a null name cannot become a
        // map key.
        if (ippGetName(a) == nullptr) continue;
        char buf[1024];
        // Text longer than the buffer is cut to 1023 bytes and still terminated.
        ippAttributeString(a, buf, sizeof buf);
        out[ippGetName(a)] = buf;
    }
    // ippDelete accepts null, so a request without an answer needs no branch of its own.
    ippDelete(resp);
    httpClose(http);
    return out;
}

// The job id of a run's "request id is <queue>-<id>".
int JobId(const printjob::Result& run) {
    // Searches from the end because a queue name may hold dashes too: "request id is office-a3-17
    // (1 file(s))" gives 17, atoi stopping at the blank. Output without a dash gives 0.
    const auto dash = run.Stdout.rfind('-');
    return dash == std::string::npos ? 0 : std::atoi(run.Stdout.c_str() + dash + 1);
}

class DocPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the null sink_ and svc_ are
        // not touched.
        if (Env("CUPS_SERVER").empty() || Env("TELLAM_TEST_CUPS_QUEUE").empty()) {
            GTEST_SKIP() << "no private CUPS server (run under scripts/with-cups)";
        }
        queue_ = Env("TELLAM_TEST_CUPS_QUEUE");
        // Opened before any job is submitted, so the queue has somewhere to deliver; the fatal
        // assertion below stops the test if the port could not be taken.
        sink_ = std::make_unique<testing::PrintSink>(testing::CupsSinkPort());
        ASSERT_TRUE(sink_->Listening());
        exec_ = printjob::New(nullptr);
        svc_ = New(docproc::New(0, 0, 0), exec_, nullptr);
    }
    printspec::Spec SpecFor(std::string paper = "A4") {
        printspec::Spec s;
        s.PrinterName = queue_;
        s.PaperSize = std::move(paper);
        return s;
    }
    // A job that does not arrive within 20 seconds reads as an empty list, so the comparison in
    // the test fails with the expected pages shown.
    std::vector<int> NextPages() {
        auto got = sink_->NextJob(std::chrono::seconds(20));
        if (!got) return {};
        return testing::PageNumbers(testing::PageWidthsOf(*got));
    }

    testing::TempDir dir_;
    std::string queue_;
    std::unique_ptr<testing::PrintSink> sink_;
    std::shared_ptr<printjob::Executor> exec_;
    std::shared_ptr<Service> svc_;
};

// Goes straight to the CUPS backend, past the service and the executor, to show that the options
// arrive at the server as given.
TEST_F(DocPrintTest, JobKeepsItsOptionsAndCompletes) {
    const fs::path pdf = dir_.path() / "doc.pdf";
    testing::WriteNumberedPDF(pdf, 2);
    const std::string bytes = testing::ReadAll(pdf);
    struct Case {
        Options options;
        std::map<std::string, std::string> want;
    };
    // Orientation goes in as the IPP enum and comes back as a name: 4 as landscape, 3 as portrait.
    // "copies" is expected in the first case alone, and its presence also tells the loop to look
    // for two documents.
    const Case cases[] = {
        {{{"copies", "2"}, {"sides", "two-sided-long-edge"}, {"print-color-mode", "color"}, {"media", "iso_a3_297x420mm"},
          {"orientation-requested", "4"}, {"print-scaling", "auto-fit"}},
         {{"copies", "2"}, {"sides", "two-sided-long-edge"}, {"media", "iso_a3_297x420mm"}, {"orientation-requested", "landscape"},
          {"print-scaling", "auto-fit"}}},
        {{{"copies", "1"}, {"sides", "one-sided"}, {"print-color-mode", "monochrome"},
          {"media", "custom_80x120mm_80x120mm"}, {"orientation-requested", "3"}, {"print-scaling", "none"}},
         {{"sides", "one-sided"}, {"media", "custom_80x120mm_80x120mm"}, {"orientation-requested", "portrait"},
          {"print-scaling", "none"}}},
    };
    const auto backend = printjob::CupsBackend();
    for (const auto& c : cases) {
        auto run = backend.submit(Context::Background().WithTimeout(std::chrono::seconds(30)), queue_, pdf, c.options);
        ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
        // Reading the sink first makes the test wait for delivery; asked earlier, CUPS could still
        // report the job as processing.
        auto got = sink_->NextJob(std::chrono::seconds(20));
        ASSERT_TRUE(got);
        // Two copies come as the document twice on one connection.
        const std::size_t copies = c.want.contains("copies") ? 2 : 1;
        ASSERT_EQ(got->size(), bytes.size() * copies);
        EXPECT_EQ(got->substr(0, bytes.size()), bytes);
        const auto attrs = JobAttributes(JobId(run));
        EXPECT_EQ(attrs.at("job-state"), "completed");
        // An attribute CUPS did not record compares as "(none)", so the failure names the key
        // where at() would throw.
        for (const auto& [k, v] : c.want) EXPECT_EQ(attrs.count(k) ? attrs.at(k) : "(none)", v) << k;
    }
}

// The first half calls the executor directly; the second goes through the service, where the
// unknown printer is refused while its name is being resolved.
TEST_F(DocPrintTest, LandscapeA3ThroughTheExecutor) {
    const fs::path pdf = dir_.path() / "doc.pdf";
    testing::WriteNumberedPDF(pdf, 1);
    printjob::Job job;
    job.FilePath = pdf.string();
    job.PrinterName = queue_;
    job.PaperSize = "A3";
    job.Orientation = "landscape";
    auto out = exec_->Print(Context::Background(), job);
    ASSERT_TRUE(out.Err) << out.Err.error().LogText();
    EXPECT_EQ(NextPages(), (std::vector<int>{1}));
    const auto attrs = JobAttributes(JobId(out.Run));
    EXPECT_EQ(attrs.at("media"), "iso_a3_297x420mm");
    EXPECT_EQ(attrs.at("orientation-requested"), "landscape") << "enum 4, as CUPS names it";

    job.PrinterName = "no-such-printer";
    auto missing = svc_->Print(Context::Background(), {pdf.string(), 1, [&] {
                                                          auto s = SpecFor();
                                                          s.PrinterName = "no-such-printer";
                                                          return s;
                                                      }()});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "打印机「no-such-printer」不存在或未连接");
    // Nothing should come, so the wait is kept short.
    EXPECT_FALSE(sink_->NextJob(std::chrono::milliseconds(300)));
}

// Seven pages need four sheets. The first pass sends 1, 3, 5, 7; the count is odd, so a blank page
// 8 is added and the second pass sends 8, 6, 4, 2.
TEST_F(DocPrintTest, ManualDuplexOfSevenPages) {
    const fs::path src = dir_.path() / "seven.pdf", prepared = dir_.path() / "job" / "seven.pdf";
    testing::WriteNumberedPDF(src, 7);
    printspec::Spec spec = SpecFor();
    spec.Duplex = true;
    auto info = svc_->Prepare(Context::Background(), src, prepared, spec);
    ASSERT_TRUE(info) << info.error().LogText();
    auto r = svc_->Print(Context::Background(), {prepared.string(), info->PageCount, spec});
    ASSERT_TRUE(r) << r.error().LogText();
    ASSERT_TRUE(r->ManualDuplex) << "the raw queue reports no duplex";
    EXPECT_EQ(NextPages(), (std::vector<int>{1, 3, 5, 7}));

    ASSERT_TRUE(svc_->ContinueManualDuplex(Context::Background(), r->ManualDuplex->Token));
    auto even = sink_->NextJob(std::chrono::seconds(20));
    ASSERT_TRUE(even);
    const auto widths = testing::PageWidthsOf(*even);
    ASSERT_EQ(widths.size(), 4u);
    // The blank has the plain paper width and no number of its own, so it is checked apart from
    // the three numbered pages.
    EXPECT_EQ(widths[0], 595) << "page 8 is the blank A4 page";
    EXPECT_EQ(testing::PageNumbers({widths[1], widths[2], widths[3]}), (std::vector<int>{6, 4, 2}));
    EXPECT_FALSE(fs::exists(prepared.string() + ".duplex-even.pdf"));

    // The successful second pass used the token up.
    auto again = svc_->ContinueManualDuplex(Context::Background(), r->ManualDuplex->Token);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "没有等待翻面的打印任务，请重新打印");
}

TEST_F(DocPrintTest, TestPrintSendsOnePageAndLeavesNothing) {
    // Moves the temporary folder into the fixture's empty one, where anything TestPrint left
    // behind would show.
    testing::ScopedEnv tmp("TMPDIR", dir_.path().string());
    ASSERT_TRUE(svc_->TestPrint(Context::Background(), SpecFor()));
    auto got = sink_->NextJob(std::chrono::seconds(20));
    ASSERT_TRUE(got);
    EXPECT_EQ(testing::PageWidthsOf(*got), (std::vector<double>{595}));
    EXPECT_TRUE(fs::is_empty(dir_.path()));

    // The private folder is made before the printer name is resolved, so this refusal has to clean
    // up as well.
    printspec::Spec missing = SpecFor();
    missing.PrinterName = "x";
    auto err = svc_->TestPrint(Context::Background(), missing);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().Text(), "打印机「x」不存在或未连接");
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(DocPrintTest, WordDocumentFromAnalyzeToTheQueue) {
    testing::TempConfig cfg;
    cfg.cfg->Set(config::keys::PrintJobPagewellPath, std::string(TELLAM_PAGEWELL));
    // The office program's start alone can take a minute on a loaded machine.
    cfg.cfg->Set(config::keys::PrintJobOfficeTimeoutSeconds, int64_t{600});
    // The fixture's processor has no converter, so this test builds its own. Ten minutes equals
    // the 600 seconds set above, so neither limit undercuts the other.
    auto docs = docproc::New(0, 0, 0,
                             {docproc::WithConverter(pagewell::NewClient(cfg.cfg)),
                              docproc::WithOfficeCacheDir(dir_.path() / "print-jobs" / ".cache" / "office"),
                              docproc::WithOfficeTimeout(std::chrono::minutes(10))});
    auto svc = New(docs, exec_, nullptr);
    const fs::path docx = dir_.path() / "letter.docx";
    testing::WriteDocx(docx, 3);

    auto analysis = svc->Analyze(Context::Background(), {docx.string()});
    ASSERT_TRUE(analysis) << analysis.error().LogText();
    ASSERT_EQ(analysis->AcceptedCount, 1) << analysis->Items[0].Reason;
    EXPECT_EQ(analysis->Items[0].FileType, "office");
    const fs::path prepared = dir_.path() / "job" / "letter.pdf";
    auto info = svc->Prepare(Context::Background(), docx, prepared, SpecFor());
    ASSERT_TRUE(info) << info.error().LogText();
    // Analysis and preparation have to agree on the length, since the user sees the first and
    // prints the second.
    EXPECT_EQ(info->PageCount, analysis->Items[0].PageCount);
    // Only a lower bound, because the converter's layout decides where pages break.
    EXPECT_GE(info->PageCount, 3);

    auto r = svc->Print(Context::Background(), {prepared.string(), info->PageCount, SpecFor()});
    ASSERT_TRUE(r) << r.error().LogText();
    auto got = sink_->NextJob(std::chrono::seconds(20));
    ASSERT_TRUE(got);
    EXPECT_EQ(testing::PageWidthsOf(*got).size(), static_cast<std::size_t>(info->PageCount));
}

}  // namespace
}  // namespace tellam::infra::printkit
