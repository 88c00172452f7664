/*
 * Tests the store service against a migrated database and a real uploads folder, once for each
 * engine the closing macro instantiates. The fixture wraps the real logo file functions with two
 * switches, one that runs ahead of a save and one that makes removal fail, so that a test can
 * break an upload at a chosen step. The upload tests then compare the logo named in the row with
 * the files left in the folder. The sniffing of leading bytes is tested alone, with neither
 * database nor folder.
 */
#include "service/store/store_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/fs/atomic_file.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::Engine;

const std::string kPNG = "\x89PNG\r\n\x1A\n"s + std::string(16, 'p');
const std::string kJPEG = "\xFF\xD8\xFF\xE0"s + std::string(16, 'j');
const std::string kGIF = "GIF89a"s + std::string(16, 'g');
// The s suffix matters here: the size field holds zero bytes, and a plain literal would end at the
// first of them, leaving five bytes and no WEBP mark.
const std::string kWebP = "RIFF\x10\x00\x00\x00WEBPVP8 "s + std::string(16, 'w');

// The near misses must answer none: a RIFF container that holds WAVE, a PNG signature cut after
// three bytes, and empty input.
TEST(LogoExtensionTest, SniffsTheLeadingBytesOnly) {
    struct Case {
        std::string bytes;
        std::optional<std::string_view> want;
    } cases[] = {
        {kPNG, ".png"},
        {kJPEG, ".jpg"},
        {kGIF, ".gif"},
        {"GIF87a"s + "x", ".gif"},
        {kWebP, ".webp"},
        {"RIFF\x10\x00\x00\x00WAVEfmt "s, std::nullopt},
        {"BM"s + std::string(20, '\0'), std::nullopt},
        {"\x89PN"s, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LogoExtension(c.bytes), c.want) << c.bytes;
}

class StoreServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database no service is built and svc_ stays null.
        if (!Ready()) return;
        auto real = UploadsLogoFiles();
        // The real folder, with a hook before each step for the failure paths.
        LogoFiles files{
            [this, real](std::string_view name, std::string_view data) -> Result<std::string> {
                // The hooks are reached through `this` at call time, so a test can set them after
                // the service is built. A failing hook returns before the real save, and nothing
                // is written.
                if (before_save_) TL_CHECK(before_save_());
                return real.save(name, data);
            },
            [this, real](std::string_view name) -> Status {
                if (fail_remove_) return Fail("删除失败");
                return real.remove(name);
            },
        };
        svc_ = NewStoreService(repository::NewStoreRepository(tdb_.db, base::SystemClock()), std::move(files));
    }

    // Binary mode keeps the CR LF inside the PNG signature as it is on every platform. The stream
    // is a temporary, so the file is flushed and closed before the path is returned.
    fs::path Picture(const std::string& name, const std::string& bytes) {
        fs::path p = src_.path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path Uploads() const { return data_.data_dir() / "uploads"; }
    std::vector<std::string> UploadedFiles() const {
        std::vector<std::string> out;
        // No folder counts as no files, since directory_iterator would throw on a missing path.
        // The sort below is needed because the iteration order is unspecified.
        if (!fs::exists(Uploads())) return out;
        for (const auto& e : fs::directory_iterator(Uploads())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Logo() { return svc_->Get()->Logo; }

    testing::ScopedDataDir data_;
    testing::TempDir src_;
    std::shared_ptr<StoreService> svc_;
    std::function<Status()> before_save_;
    bool fail_remove_ = false;
};

TEST_P(StoreServiceTest, UpdateWritesAllFourTextsAndAnswersTheFreshRow) {
    auto s = svc_->Update({"小店", "长街 1 号", "0571-1234", "备注"});
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->Name, "小店");
    EXPECT_EQ(s->Address, "长街 1 号");

    // Empty texts are stored as empty; they do not mean "leave as it was".
    s = svc_->Update({"小店", "", "", ""});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Address, "");
    EXPECT_EQ(svc_->Get()->Phone, "");
}

// The stored name is "logo" plus the sniffed extension, so a JPEG followed by a PNG gives two
// different names, and the old file has to be removed rather than overwritten.
TEST_P(StoreServiceTest, ANewKindOfLogoReplacesTheOldFileAfterTheRowNamesIt) {
    ASSERT_TRUE(svc_->UpdateLogo(Picture("a.jpg", kJPEG)));
    EXPECT_EQ(Logo(), "logo.jpg");

    // The content decides, not the file's name.
    auto s = svc_->UpdateLogo(Picture("really-png.jpg", kPNG));
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->LogoURL, "/uploads/logo.png");
    EXPECT_EQ(UploadedFiles(), std::vector<std::string>{"logo.png"});

    // The same kind again overwrites the file in place.
    ASSERT_TRUE(svc_->UpdateLogo(Picture("b.png", kPNG + "second")));
    EXPECT_EQ(UploadedFiles(), std::vector<std::string>{"logo.png"});
    EXPECT_EQ(*platform::fs::ReadFile(Uploads() / "logo.png"), kPNG + "second");
}

TEST_P(StoreServiceTest, SizeAndTypeLimits) {
    // kGIF is 22 bytes, so the padding brings the file to exactly kMaxLogoBytes, which is still
    // accepted; the same content with one more byte is refused below.
    const std::string exact = kGIF + std::string(kMaxLogoBytes - kGIF.size(), 'x');
    ASSERT_TRUE(svc_->UpdateLogo(Picture("exact.gif", exact)));
    EXPECT_EQ(Logo(), "logo.gif");

    struct Case {
        const char* what;
        fs::path path;
        const Error& want;
    } cases[] = {
        {"one byte over", Picture("big.gif", exact + "x"), ErrLogoInvalid},
        {"empty", Picture("empty.png", ""), ErrLogoInvalid},
        {"bmp", Picture("pic.bmp", "BM" + std::string(64, '\0')), ErrLogoInvalid},
        {"missing", src_.path() / "nothing.png", ErrLogoRead},
        {"folder", src_.path(), ErrLogoRead},
    };
    for (const auto& c : cases) {
        auto s = svc_->UpdateLogo(c.path);
        ASSERT_FALSE(s) << c.what;
        EXPECT_EQ(s.error().Text(), c.want.Text()) << c.what;
    }
    // After all the refusals the row and the folder still hold the GIF stored first.
    EXPECT_EQ(Logo(), "logo.gif");
    EXPECT_EQ(UploadedFiles(), std::vector<std::string>{"logo.gif"});
}

TEST_P(StoreServiceTest, AFailedSaveOrRowUpdateKeepsTheOldLogo) {
    ASSERT_TRUE(svc_->UpdateLogo(Picture("a.jpg", kJPEG)));

    before_save_ = [] { return Status(Fail("磁盘已满")); };
    EXPECT_FALSE(svc_->UpdateLogo(Picture("b.png", kPNG)));
    EXPECT_EQ(Logo(), "logo.jpg");
    EXPECT_EQ(UploadedFiles(), std::vector<std::string>{"logo.jpg"});

    // The row update fails once the new file is written: the table is gone for the moment.
    before_save_ = [this]() -> Status {
        TL_TRY(tdb_.db->Exec("ALTER TABLE stores RENAME TO stores_away"));
        return Ok();
    };
    // The hook moves the table away just before the real save, so logo.png does get written and a
    // later step fails. The service has to delete that file again for the folder check below to
    // hold.
    EXPECT_FALSE(svc_->UpdateLogo(Picture("b.png", kPNG)));
    // The table must be back before Logo() is called, because that reads the row.
    ASSERT_TRUE(tdb_.db->Exec("ALTER TABLE stores_away RENAME TO stores"));
    EXPECT_EQ(Logo(), "logo.jpg");
    EXPECT_EQ(UploadedFiles(), std::vector<std::string>{"logo.jpg"});
}

TEST_P(StoreServiceTest, AnOldLogoThatCannotBeRemovedDoesNotFailTheUpload) {
    ASSERT_TRUE(svc_->UpdateLogo(Picture("a.jpg", kJPEG)));
    fail_remove_ = true;
    // A WebP after a JPEG makes the service remove logo.jpg, which fails here. The row names the
    // new file by then, so the upload still counts as done.
    auto s = svc_->UpdateLogo(Picture("b.webp", kWebP));
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->LogoURL, "/uploads/logo.webp");
}

TEST_P(StoreServiceTest, AMissingRowIsReported) {
    ASSERT_TRUE(tdb_.db->Exec("DELETE FROM stores"));
    EXPECT_TRUE(svc_->Get().error().Is(ErrStoreNotFound));
    EXPECT_TRUE(svc_->Update({}).error().Is(ErrStoreNotFound));
    EXPECT_TRUE(svc_->UpdateLogo(Picture("a.png", kPNG)).error().Is(ErrStoreNotFound));
    // An upload with no row to name it must not leave a file behind.
    EXPECT_TRUE(UploadedFiles().empty());
}

TL_INSTANTIATE_FOR_ENGINES(StoreServiceTest);

}  // namespace
}  // namespace tellam::service
