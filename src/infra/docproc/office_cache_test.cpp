/*
 * Checks how an office document becomes a cached PDF: the look at its first bytes, the conversion,
 * the entry and record on disk, the choice among engines, pruning and status. The fixture's
 * processors run over a stub converter that counts its calls, so an unchanged count proves a cache
 * hit. Each call of Processor() builds a new one over the same stub, folder and fixed clock; what
 * carries over is the folder's content and the stub's settings. A case therefore sets the stub's
 * mode or engine before it asks for a PDF. The last case uses the real client and program instead.
 */
#include "infra/docproc/office_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "infra/docproc/processor.h"
#include "infra/pagewell/client.h"
#include "testing/office_documents.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::infra::docproc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that can't be opened reads as an empty string, so a missing file shows up in the caller's
// comparison and not as an exception.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are on disk when this
// returns. An existing file is truncated first.
void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A gtest ASSERT can't be used in a function that returns a value. When the error is no
// RejectError, the failure is recorded and an empty one is returned, so the caller's comparison
// fails too instead of following a null pointer.
const RejectError& Rejected(const tellam::Error& e) {
    static const RejectError none;
    const RejectError* r = e.As<RejectError>();
    EXPECT_NE(r, nullptr) << e.Text();
    return r ? *r : none;
}

// A converter that writes a small PDF, or misbehaves as the test says.
class StubConverter final : public Converter {
public:
    // NoPdf and EmptyPdf report success with no file or one of zero bytes, so the processor has to
    // look at the output itself. Fail returns `failure`; Block waits until the context ends.
    enum class Mode { Pdf, NoPdf, EmptyPdf, Fail, Block };
    Mode mode = Mode::Pdf;
    std::string engine = "lo-word";
    // Must be set before Mode::Fail is used, since Convert dereferences it.
    std::optional<tellam::Error> failure;
    std::atomic<int> calls{0};
    std::vector<fs::path> inputs;

    Result<ConversionResult> Convert(const base::Context& ctx, const fs::path& input, const fs::path& output) override {
        ++calls;
        inputs.push_back(input);
        // The staged input has to be there for as long as the conversion runs; the processor may
        // clear it away only afterwards.
        EXPECT_TRUE(fs::exists(input));
        switch (mode) {
            case Mode::Pdf: WriteBytes(output, "%PDF-1.4 converted from " + ReadAll(input)); break;
            case Mode::EmptyPdf: WriteBytes(output, ""); break;
            case Mode::NoPdf: break;
            case Mode::Fail: return Fail(*failure);
            case Mode::Block:
                // The processor's time limit is expected to end the context long before the 60
                // seconds are over. They bound the wait, and the next line needs a context that
                // has ended.
                ctx.WaitUntil(base::Context::Clock::now() + 60s);
                return Fail(*ctx.Err());
        }
        // The engine identifier also names the cache folder: with "lo-word" the PDF ends up in
        // "v1/lo-word".
        return ConversionResult{engine, "LibreOffice", "7.4.7.2"};
    }
    Result<fs::path> Executable() override { return fs::path("/opt/pagewell"); }
    Result<std::vector<EngineStatus>> Probe(const base::Context&, ProbeMode) override {
        return std::vector<EngineStatus>{{"word", "lo-word", "soffice", true, "LibreOffice", "7.4", ""}};
    }
};

class OfficeCache : public ::testing::Test {
protected:
    // Limits of zero select the defaults, which ProcessorLimits checks. `more` follows the common
    // options, so a case adds a preference or a time limit without repeating the rest.
    std::shared_ptr<PDFProcessor> Processor(std::vector<Option> more = {}) {
        std::vector<Option> options = {WithConverter(converter_), WithOfficeCacheDir(cache()), WithClock(clock_)};
        options.insert(options.end(), more.begin(), more.end());
        return New(0, 0, 0, options);
    }
    fs::path cache() const { return dir_.path() / "print-jobs" / ".cache" / "office"; }
    // Without content the file is a real DOCX from the test helper, which passes the check of the
    // first bytes; given content is written as it stands.
    fs::path Document(const std::string& name, const std::string& content = "") {
        const fs::path p = dir_.path() / name;
        if (content.empty()) {
            testing::WriteDocx(p, 1);
        } else {
            WriteBytes(p, content);
        }
        return p;
    }
    // The staging folders left in "v1"; after a finished request, failed or not, the list should
    // be empty. The "v1" folder must exist by then, because directory_iterator throws on a missing
    // one.
    std::vector<std::string> Stages() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(cache() / "v1"))
            if (e.path().filename().string().rfind("stage-", 0) == 0) found.push_back(e.path().filename().string());
        return found;
    }

    testing::TempDir dir_;
    std::shared_ptr<StubConverter> converter_ = std::make_shared<StubConverter>();
    // Fixed so that createdAt in the record can be compared as a whole string. The expected text
    // is this moment written with the offset +08:00.
    base::FakeClock clock_{base::Clock::TimePoint(std::chrono::seconds(1'750'000'000))};
};

TEST(SniffOffice, ChecksTheFirstBytesAgainstTheExtension) {
    testing::TempDir dir;
    // The sample files carry no extension in their names, so the verdict can rest on nothing but
    // the `ext` argument and the bytes.
    const auto zip = dir.path() / "zip";
    testing::WriteDocx(zip, 1);
    const auto compound = dir.path() / "compound";
    testing::WriteWordBinary(compound, false);
    const auto tiny = dir.path() / "tiny";
    // Three bytes that begin like a ZIP file but stop short of its four-byte signature: too little
    // for either family, so both ".docx" and ".xls" refuse it as invalid.
    WriteBytes(tiny, "PK\x03");
    struct Case {
        const char* ext;
        fs::path file;
        const char* code;  // empty: accepted
    } cases[] = {
        {".docx", zip, ""},
        {".xlsx", zip, ""},
        {".doc", compound, ""},
        {".xls", compound, ""},
        {".docx", compound, "office_encrypted"},
        {".doc", zip, "invalid"},
        {".docx", tiny, "invalid"},
        {".xls", tiny, "invalid"},
        {".docx", dir.path() / "missing", "read_failed"},
    };
    for (const auto& c : cases) {
        const auto refused = sniffOffice(c.ext, c.file);
        if (std::string(c.code).empty()) {
            EXPECT_FALSE(refused) << c.ext << " " << c.file;
            continue;
        }
        // Stops the test here, because the next line dereferences the refusal.
        ASSERT_TRUE(refused) << c.ext << " " << c.file;
        EXPECT_EQ(Rejected(*refused).Code, c.code) << c.ext << " " << c.file;
    }
    // The table compares codes; these two lines pin the text that goes with them. The same
    // mismatch reads differently by direction: a ZIP file named ".doc" is invalid content, a
    // compound file named ".docx" is an encrypted document.
    EXPECT_EQ(Rejected(*sniffOffice(".doc", zip)).Reason, "文件内容不是有效的 Word/Excel 文档");
    EXPECT_EQ(Rejected(*sniffOffice(".docx", compound)).Reason, "文档已加密或需要密码，请取消密码后另存为新文件再打印");
}

TEST_F(OfficeCache, ConvertsADocumentOnceWhateverItsName) {
    auto p = Processor();
    const auto a = Document("季度报表.docx");
    const auto b = dir_.path() / "copy.docx";
    // The same bytes under another name give the same digest, and the digest is the cache key, so
    // this copy must hit the entry made for the first file.
    fs::copy_file(a, b);
    const std::string digest = testing::Sha256OfFile(a);
    auto first = p->ensureOfficePDF(base::Context::Background(), a, digest);
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->Path, cache() / "v1" / "lo-word" / (digest + ".pdf"));
    EXPECT_EQ(first->Conversion.EngineName, "LibreOffice");
    // The converter sees a staged copy named by the extension alone.
    EXPECT_EQ(converter_->inputs.at(0).filename(), "input.docx");
    auto second = p->ensureOfficePDF(base::Context::Background(), b, digest);
    ASSERT_TRUE(second);
    EXPECT_EQ(converter_->calls.load(), 1);
    EXPECT_EQ(second->Path, first->Path);
    EXPECT_EQ(second->Conversion.Engine, "lo-word");
    EXPECT_EQ(second->Conversion.EngineVersion, "7.4.7.2");
    // The engine's display name comes from the converter and isn't stored: the record checked
    // below has no field for it. A hit can therefore restore the identifier and version but leaves
    // the name empty.
    EXPECT_EQ(second->Conversion.EngineName, "");
    EXPECT_TRUE(Stages().empty());

    const auto metaFile = cache() / "v1" / "lo-word" / (digest + ".meta.json");
    // ordered_json keeps the keys in file order, so the comparison below also fixes the order in
    // which the record is written.
    const auto meta = nlohmann::ordered_json::parse(ReadAll(metaFile));
    std::vector<std::string> keys;
    for (auto it = meta.begin(); it != meta.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "sourceHash", "sourceSize", "engine", "engineVersion", "createdAt"}));
    EXPECT_EQ(meta["schema"], 1);
    EXPECT_EQ(meta["sourceHash"], digest);
    // Despite its name, sourceSize is compared with the size of the PDF and not with that of the
    // document.
    EXPECT_EQ(meta["sourceSize"], static_cast<int64_t>(fs::file_size(first->Path)));
    EXPECT_EQ(meta["createdAt"], "2025-06-15T23:06:40+08:00");
    EXPECT_EQ(ReadAll(metaFile).find('\n'), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(metaFile.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. The record is readable and
    // writable by its owner alone, and the engine folder is closed to others in the same way.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((cache() / "v1" / "lo-word").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without its record the entry still serves, with the folder's engine.
    fs::remove(metaFile);
    auto third = p->ensureOfficePDF(base::Context::Background(), b, digest);
    ASSERT_TRUE(third);
    EXPECT_EQ(converter_->calls.load(), 1);
    EXPECT_EQ(third->Conversion.Engine, "lo-word");
    // The version is kept in the record alone, so it's lost with it, while the engine can still be
    // told from the folder.
    EXPECT_EQ(third->Conversion.EngineVersion, "");
}

TEST_F(OfficeCache, NamesTheEntryByTheBytesItConverted) {
    auto p = Processor();
    const auto a = Document("a.docx");
    // The digest handed in is stale: the file changed after it was taken.
    const std::string stale(64, '0');
    auto r = p->ensureOfficePDF(base::Context::Background(), a, stale);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Path.filename(), testing::Sha256OfFile(a) + ".pdf");
    // Nothing may be filed under the stale digest, or a later document that really has it would be
    // served this PDF.
    EXPECT_FALSE(p->lookupOfficeCache(stale));
}

TEST_F(OfficeCache, TheEnginePreferenceChoosesAmongCachedResults) {
    const auto a = Document("a.docx");
    const std::string digest = testing::Sha256OfFile(a);
    // The stub's engine decides the folder, so this first entry lands in "v1/ms-word", where the
    // preferences "ms-office" and "auto" find it.
    converter_->engine = "ms-word";
    ASSERT_TRUE(Processor()->ensureOfficePDF(base::Context::Background(), a, digest));
    EXPECT_TRUE(Processor({WithOfficeEnginePreference("ms-office")})->lookupOfficeCache(digest));
    EXPECT_TRUE(Processor({WithOfficeEnginePreference("auto")})->lookupOfficeCache(digest));
    auto wps = Processor({WithOfficeEnginePreference("wps")});
    EXPECT_FALSE(wps->lookupOfficeCache(digest));
    converter_->engine = "wps-word";
    // The cached "ms-word" result doesn't serve the preference "wps", so this request converts
    // again, which makes two calls, and adds a second entry for the same digest.
    ASSERT_TRUE(wps->ensureOfficePDF(base::Context::Background(), a, digest));
    EXPECT_EQ(converter_->calls.load(), 2);
    // Without a preference the first folder in name order wins.
    EXPECT_EQ(Processor()->lookupOfficeCache(digest)->Engine, "ms-word");

    EXPECT_TRUE(engineAllowed("auto", "lo-word"));
    EXPECT_FALSE(engineAllowed("wps", "lo-word"));
    EXPECT_FALSE(engineAllowed("ms-office", "lo-excel"));
}

TEST_F(OfficeCache, AnEmptyCachedPdfIsConvertedAgainAndReplaced) {
    auto p = Processor();
    const auto a = Document("a.docx");
    const std::string digest = testing::Sha256OfFile(a);
    fs::create_directories(cache() / "v1" / "lo-word");
    // A zero-byte file at the very path the stub's engine will produce. It must not count as a
    // hit, and the new PDF has to replace it.
    WriteBytes(cache() / "v1" / "lo-word" / (digest + ".pdf"), "");
    auto r = p->ensureOfficePDF(base::Context::Background(), a, digest);
    ASSERT_TRUE(r);
    EXPECT_EQ(converter_->calls.load(), 1);
    EXPECT_GT(fs::file_size(r->Path), 0u);
}

// The table covers how a code and a text are chosen. "unsupported" becomes office_convert_failed,
// while office_encrypted and office_busy pass through. The converter's text is trimmed, an empty
// one gives way to the general text, and a ConversionError is found inside a wrapping error as
// well.
TEST_F(OfficeCache, ConversionFailuresBecomeRefusals) {
    const auto a = Document("a.docx");
    const std::string digest = testing::Sha256OfFile(a);
    struct Case {
        StubConverter::Mode mode;
        std::optional<tellam::Error> failure;
        const char* code;
        const char* reason;
    } cases[] = {
        {StubConverter::Mode::NoPdf, {}, "office_convert_failed", "Word/Excel 转换未生成 PDF"},
        {StubConverter::Mode::EmptyPdf, {}, "office_convert_failed", "Word/Excel 转换未生成 PDF"},
        {StubConverter::Mode::Fail, ConversionError{"unsupported", "args", " 不支持 ", "", {}}.ToError(),
         "office_convert_failed", "不支持"},
        {StubConverter::Mode::Fail, ConversionError{"office_encrypted", "open", "", "", {}}.ToError(), "office_encrypted",
         "Word/Excel 转换失败"},
        {StubConverter::Mode::Fail, Error::Wrap("外层", ConversionError{"office_busy", "engine", "忙", "", {}}.ToError()),
         "office_busy", "忙"},
        {StubConverter::Mode::Fail, base::ErrCanceled, "office_convert_failed", "Word/Excel 转换已取消"},
        {StubConverter::Mode::Fail, Error::New("别的问题"), "office_convert_failed", "Word/Excel 转换失败"},
        {StubConverter::Mode::Block, {}, "office_timeout", "Word/Excel 转换超时，请检查文件是否弹出了需要确认的对话框"},
    };
    for (const auto& c : cases) {
        converter_->mode = c.mode;
        converter_->failure = c.failure;
        // The 200 ms matter to the Block case, which ends by this limit; the other modes return at
        // once.
        auto r = Processor({WithOfficeTimeout(200ms)})->ensureOfficePDF(base::Context::Background(), a, digest);
        ASSERT_FALSE(r) << c.reason;
        EXPECT_EQ(Rejected(r.error()).Code, c.code) << c.reason;
        EXPECT_EQ(Rejected(r.error()).Reason, c.reason);
        // A failed attempt leaves no entry, so the next case with the same digest reaches the
        // converter again and doesn't meet a cached result.
        EXPECT_FALSE(Processor()->lookupOfficeCache(digest));
        EXPECT_TRUE(Stages().empty());
    }
}

TEST_F(OfficeCache, RefusesWithoutAConverterOrACacheFolder) {
    const auto a = Document("a.docx");
    // The digest "x" is a placeholder: these three requests are refused before any conversion, as
    // the call count of zero at the end confirms.
    auto none = New(0, 0, 0, {WithOfficeCacheDir(cache())})->ensureOfficePDF(base::Context::Background(), a, "x");
    ASSERT_FALSE(none);
    EXPECT_EQ(Rejected(none.error()).Code, "office_engine_missing");
    EXPECT_EQ(Rejected(none.error()).Reason, "未检测到可用的 Word/Excel 或 WPS，暂时无法打印该文件");
    // A folder name of blanks counts as not configured.
    auto blank = New(0, 0, 0, {WithConverter(converter_), WithOfficeCacheDir("  ")})
                     ->ensureOfficePDF(base::Context::Background(), a, "x");
    ASSERT_FALSE(blank);
    EXPECT_EQ(Rejected(blank.error()).Reason, "Word/Excel 转换缓存目录未配置");
    auto missing = Processor()->ensureOfficePDF(base::Context::Background(), dir_.path() / "gone.docx", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(Rejected(missing.error()).Code, "read_failed");
    EXPECT_EQ(converter_->calls.load(), 0);
}

TEST(SanitizeEngine, KeepsOnlyTheSafeCharacters) {
    EXPECT_EQ(sanitizeEngine(" lo-word "), "lo-word");
    // Dots and slashes are dropped along with the blank, so an engine name can't lead out of the
    // cache folder. When nothing is left, as below, "office" keeps the folder name from being
    // empty.
    EXPECT_EQ(sanitizeEngine("ms word/../2"), "msword2");
    EXPECT_EQ(sanitizeEngine("金山"), "office");
    EXPECT_EQ(sanitizeEngine(""), "office");
}

TEST_F(OfficeCache, PrunesByAgeOnTheCallersClock) {
    // Having no cache folder configured, or one that doesn't exist yet, means nothing to prune and
    // is no error. The -1 keeps an error apart from a count of zero.
    EXPECT_EQ(New(0, 0, 0, {})->PruneOfficeCache(clock_.Now(), 24h).value_or(-1), 0);
    EXPECT_EQ(Processor()->PruneOfficeCache(clock_.Now(), 24h).value_or(-1), 0);

    auto p = Processor();
    const auto a = Document("a.docx");
    auto r = p->ensureOfficePDF(base::Context::Background(), a, testing::Sha256OfFile(a));
    ASSERT_TRUE(r);
    // Ten million seconds after the fixture's clock. Pruning measures age from the time passed in,
    // so the case sets the file times relative to this value.
    const auto now = base::Clock::TimePoint(std::chrono::seconds(1'760'000'000));
    const auto touch = [](const fs::path& f, base::Clock::TimePoint t) {
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
        utimbuf times{secs, secs};
        ASSERT_EQ(::utime(f.c_str(), &times), 0) << f;
    };
    const auto meta = r->Path.parent_path() / (r->Path.stem().string() + ".meta.json");
    touch(r->Path, now - 48h);
    touch(meta, now - 48h);
    const auto freshStage = cache() / "v1" / "stage-fresh";
    const auto oldStage = cache() / "v1" / "stage-old";
    fs::create_directories(freshStage);
    // The inner folder is made before the touch below, because creating it would renew the time of
    // "stage-old". Its own time isn't set back, yet it goes with its parent.
    fs::create_directories(oldStage / "inner");
    touch(freshStage, now - 1h);
    touch(oldStage, now - 25h);
    // A plain file directly in "v1" is neither an entry nor a staging folder, so it stays, even at
    // 480 hours against a limit of 24.
    WriteBytes(cache() / "v1" / "stray-file", "x");
    touch(cache() / "v1" / "stray-file", now - 480h);

    auto removed = p->PruneOfficeCache(now, 24h);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 3);  // the PDF, its record, the old staging folder
    EXPECT_FALSE(fs::exists(r->Path));
    EXPECT_FALSE(fs::exists(oldStage));
    EXPECT_TRUE(fs::exists(freshStage));
    EXPECT_TRUE(fs::exists(cache() / "v1" / "stray-file"));
    // The engine folder stays even when its last entry is gone.
    EXPECT_TRUE(fs::is_directory(r->Path.parent_path()));
}

TEST_F(OfficeCache, OfficeStatusReportsTheConverterAndItsProbe) {
    auto noConverter = New(0, 0, 0, {})->OfficeStatus(base::Context::Background());
    EXPECT_FALSE(noConverter.OK);
    EXPECT_EQ(noConverter.Error, "未启用 Word/Excel 转换");
    auto st = Processor()->OfficeStatus(base::Context::Background());
    EXPECT_TRUE(st.OK);
    EXPECT_EQ(st.Executable, "/opt/pagewell");
    ASSERT_EQ(st.Engines.size(), 1u);
    EXPECT_EQ(st.Engines[0].ProgID, "soffice");

    testing::TempConfig cfg;
    // Points the real client at a path that doesn't exist; its own error text must reach the
    // status unchanged.
    cfg.cfg->Set(config::keys::PrintJobPagewellPath, (dir_.path() / "gone").string());
    auto missing = New(0, 0, 0, {WithConverter(pagewell::NewClient(cfg.cfg))})->OfficeStatus(base::Context::Background());
    EXPECT_FALSE(missing.OK);
    EXPECT_EQ(missing.Error, "配置的转换助手路径不存在：" + (dir_.path() / "gone").string());
}

TEST(ProcessorLimits, TakeTheirDefaultsBelowOne) {
    // Zero and a negative value both select the default. The last line shows that values of one or
    // more are taken as given.
    auto p = New(0, -3, 0, {});
    EXPECT_EQ(p->limits().MaxFileSizeMB, 200);
    EXPECT_EQ(p->limits().MaxPages, 5000);
    EXPECT_EQ(p->limits().maxPixels, 60'000'000);
    EXPECT_EQ(New(5, 7, 9, {})->limits().maxPixels, 9);
}

// Through the real client and pagewell over LibreOffice: one conversion,
// then the same document under another name comes from the cache.
TEST_F(OfficeCache, ConvertsThroughTheRealProgramOnce) {
    testing::TempConfig cfg;
    cfg.cfg->Set(config::keys::PrintJobPagewellPath, std::string(TELLAM_PAGEWELL));
    cfg.cfg->Set(config::keys::PrintJobOfficeTimeoutSeconds, int64_t{600});
    // The office program's start alone can take a minute on a loaded
    // machine; the time limit is not what this case is about.
    auto p = New(0, 0, 0,
                 {WithConverter(pagewell::NewClient(cfg.cfg)), WithOfficeCacheDir(cache()),
                  WithOfficeTimeout(std::chrono::minutes(10))});
    const auto a = Document("合同.docx");
    const std::string digest = testing::Sha256OfFile(a);
    auto first = p->ensureOfficePDF(base::Context::Background(), a, digest);
    ASSERT_TRUE(first) << first.error().LogText();
    EXPECT_EQ(first->Conversion.Engine, "lo-word");
    EXPECT_EQ(ReadAll(first->Path).substr(0, 5), "%PDF-");
    const auto b = dir_.path() / "renamed.docx";
    fs::copy_file(a, b);
    auto second = p->ensureOfficePDF(base::Context::Background(), b, digest);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Path, first->Path);
    EXPECT_EQ(second->Conversion.Engine, "lo-word");
    EXPECT_FALSE(second->Conversion.EngineVersion.empty());
    EXPECT_TRUE(Stages().empty());
}

}  // namespace
}  // namespace tellam::infra::docproc
