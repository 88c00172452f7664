/*
 * Exercises saving, removing and serving uploaded files through the public functions and the real
 * middleware, on a temporary data folder. Each test starts with one saved picture and a handler
 * chain whose last link only counts calls and answers 299, so a test can tell whether the
 * middleware replied itself or passed the request on. The later tests feed tables of requests
 * through `Call` and compare status, headers and body. A second file beside the uploads folder
 * serves as bait for names and paths that try to leave it.
 */
#include "infra/uploads/uploads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "infra/uploads/serve_content.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::infra::uploads {
namespace {

using platform::http::Request;
using platform::http::Response;
using ::testing::StartsWith;
namespace fs = platform::fs;
namespace stdfs = std::filesystem;

// Eight signature bytes and sixteen more make 24, the size on which the range cases are
// calculated. The signature lets the type be recognised without an extension.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "0123456789abcdef";
const std::string kSecret = "the database, never to be served";

// The data folder member is constructed before `SetUp` runs, so `Save` and `Middleware` already
// resolve to the temporary folder. The middleware looks the folder up once, when it is created.
class UploadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Save("logo.png", kPng));
        handler_ = Middleware(logger::NewDiscard())([this](const Request&, Response& resp) {
            ++passed_on_;
            // No path in the middleware produces 299, so this status proves that the request came
            // through to the next handler.
            resp.status = 299;
        });
    }
    // The write fault outlives the test object, so it is reset here even if a test stops early.
    void TearDown() override { fs::SetWriteFaultForTesting(fs::WriteFault::None); }

    stdfs::path Folder() const { return data_.data_dir() / "uploads"; }

    // Runs one request through the chain in process, without a socket. `path` is passed still
    // percent-encoded, since the middleware does the decoding.
    Response Call(std::string method, std::string path, platform::http::Headers headers = {}) {
        Request req;
        req.method = std::move(method);
        req.path = std::move(path);
        req.headers = std::move(headers);
        Response resp;
        handler_(req, resp);
        return resp;
    }

    testing::ScopedDataDir data_;
    platform::http::Handler handler_;
    int passed_on_ = 0;
};

TEST_F(UploadsTest, SavesReplacesAndRemovesPlainNames) {
    auto dir = Dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, Folder());
    EXPECT_EQ(fs::ReadFile(Folder() / "logo.png").value_or(""), kPng);
    struct stat st{};
    ASSERT_EQ(::stat((Folder() / "logo.png").c_str(), &st), 0);
    // Only the owner may read and write the file, and only the owner may enter the folder, checked
    // below as 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "uploads are for the program's eyes only";
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto saved = Save("logo.png", "new bytes");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, "logo.png");
    EXPECT_EQ(fs::ReadFile(Folder() / "logo.png").value_or(""), "new bytes");

    EXPECT_TRUE(Remove("logo.png"));
    EXPECT_FALSE(stdfs::exists(Folder() / "logo.png"));
    // Removing is idempotent: a missing file counts as success.
    EXPECT_TRUE(Remove("logo.png"));  // already gone
    EXPECT_TRUE(Remove("never-saved.jpg"));
}

TEST_F(UploadsTest, RefusesNamesThatAreNotPlain) {
    // Sits directly above the uploads folder, so "../data.db" would hit it if the name were merely
    // joined to the path.
    std::ofstream(data_.data_dir() / "data.db") << kSecret;
    // The last name is built with its length, 8 + 1 + 4 = 13; otherwise it would end at the NUL
    // and become the valid "logo.png".
    const std::string bad[] = {"", ".", "..", "../data.db", "a/b.png", "/etc/passwd", "..\\data.db",
                               ".hidden", std::string("logo.png\0.txt", 13)};
    for (const auto& name : bad) {
        SCOPED_TRACE(name);
        auto saved = Save(name, "x");
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().Is(ErrInvalidName));
        auto removed = Remove(name);
        ASSERT_FALSE(removed);
        EXPECT_TRUE(removed.error().Is(ErrInvalidName));
    }
    // A refused call must also have touched nothing, neither the bait nor the saved picture.
    EXPECT_EQ(fs::ReadFile(data_.data_dir() / "data.db").value_or(""), kSecret);
    EXPECT_TRUE(stdfs::exists(Folder() / "logo.png"));
}

TEST_F(UploadsTest, ReportsFailuresWithTheirStep) {
    // The fault strikes while the new content is being written. The old picture must survive,
    // because the target is replaced only after a complete write.
    fs::SetWriteFaultForTesting(fs::WriteFault::Write);
    auto saved = Save("logo.png", "other");
    fs::SetWriteFaultForTesting(fs::WriteFault::None);
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error().Text(), StartsWith("写入上传文件失败: "));
    EXPECT_EQ(fs::ReadFile(Folder() / "logo.png").value_or(""), kPng);

    // `unlink` does not remove a directory, and its error is not one of those taken as "already
    // gone", so it must be reported.
    stdfs::create_directories(Folder() / "folder.png" / "x");
    auto removed = Remove("folder.png");
    ASSERT_FALSE(removed);
    EXPECT_THAT(removed.error().Text(), StartsWith("删除上传文件失败: "));

    // With a regular file in the folder's place the directory cannot be created, so the failure
    // comes from the step before any writing.
    stdfs::remove_all(Folder());
    std::ofstream(Folder()) << "a file where the folder belongs";
    saved = Save("logo.png", kPng);
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error().Text(), StartsWith("创建上传目录失败: "));
}

TEST_F(UploadsTest, ServesTheFileWithItsHeaders) {
    auto resp = Call("GET", "/uploads/logo.png");
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, kPng);
    EXPECT_EQ(resp.Header("Content-Type"), "image/png");
    EXPECT_EQ(resp.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(resp.Header("Content-Length"), std::to_string(kPng.size()));
    ASSERT_TRUE(resp.Header("Last-Modified"));

    auto head = Call("HEAD", "/uploads/logo.png");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // HEAD must agree with GET in all headers, including "Content-Length", and differ only in the
    // body.
    EXPECT_EQ(head.headers, resp.headers);

    // A replaced file is seen at once, since every request opens the file anew.
    ASSERT_TRUE(Save("logo.png", kPng + "v2"));
    EXPECT_EQ(Call("GET", "/uploads/logo.png").body, kPng + "v2");
    EXPECT_EQ(passed_on_, 0);
}

TEST_F(UploadsTest, ContentTypeFollowsTheExtensionElseTheContent) {
    // The upper-case extension checks that case is ignored; the next two names have no extension
    // and depend on their bytes.
    ASSERT_TRUE(Save("PHOTO.JPG", "\xff\xd8\xff\xe0 jpeg"));
    ASSERT_TRUE(Save("logo-without-extension", kPng));
    ASSERT_TRUE(Save("notes", "plain words"));
    // ".html" is not in the extension table, and the text has no control bytes, so it ends up as
    // plain text.
    ASSERT_TRUE(Save("page.html", "<html><script>alert(1)</script>"));
    EXPECT_EQ(Call("GET", "/uploads/PHOTO.JPG").Header("Content-Type"), "image/jpeg");
    EXPECT_EQ(Call("GET", "/uploads/logo-without-extension").Header("Content-Type"), "image/png");
    EXPECT_EQ(Call("GET", "/uploads/notes").Header("Content-Type"), "text/plain; charset=utf-8");
    // Nothing is ever served as a page that could run script in the program's windows.
    EXPECT_EQ(Call("GET", "/uploads/page.html").Header("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(UploadsTest, AnswersConditionalRequests) {
    const std::string last = *Call("GET", "/uploads/logo.png").Header("Last-Modified");
    // A whole day on either side keeps the comparison independent of how long the test takes.
    const std::string before = FormatHTTPDate(std::chrono::system_clock::now() - std::chrono::hours(24));
    const std::string after = FormatHTTPDate(std::chrono::system_clock::now() + std::chrono::hours(24));
    struct Case {
        const char* header;
        std::string value;
        int status;
    };
    // The file's own date sits on the boundary of both comparisons: not modified since then gives
    // 304, and not changed after it gives 200. An unreadable date is ignored, and a named tag
    // never matches, because the files have none.
    const Case cases[] = {
        {"If-Modified-Since", last, 304},
        {"If-Modified-Since", after, 304},
        {"If-Modified-Since", before, 200},
        {"If-Modified-Since", "not a date", 200},
        {"If-None-Match", "*", 304},
        {"If-None-Match", "\"some-tag\"", 200},
        {"If-Unmodified-Since", before, 412},
        {"If-Unmodified-Since", last, 200},
        {"If-Match", "\"some-tag\"", 412},
        {"If-Match", "*", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + ": " + c.value);
        auto resp = Call("GET", "/uploads/logo.png", {{c.header, c.value}});
        EXPECT_EQ(resp.status, c.status);
        // A 304 carries the headers set before the conditions are tested, and the content type is
        // set only after them.
        if (c.status == 304) {
            EXPECT_EQ(resp.body, "");
            EXPECT_EQ(resp.Header("Cache-Control"), "no-cache");
            EXPECT_EQ(resp.Header("Last-Modified"), last);
            EXPECT_FALSE(resp.Header("Content-Type"));
        }
    }
}

TEST_F(UploadsTest, HonoursByteRanges) {
    const auto size = std::to_string(kPng.size());  // 24 bytes
    const std::string last = *Call("GET", "/uploads/logo.png").Header("Last-Modified");
    struct Case {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
        std::string ifRange = "";
    };
    // With 24 bytes the last position is 23. So "8-" covers 16 bytes, "-4" starts at 20, "-100"
    // shrinks to the whole file, and "24-" begins just past the end and gets 416. The last two
    // cases differ only in the "If-Range" date: the current one keeps the range, an old one
    // returns everything.
    const Case cases[] = {
        {"bytes=0-3", 206, kPng.substr(0, 4), "bytes 0-3/" + size},
        {"bytes=8-", 206, kPng.substr(8), "bytes 8-23/" + size},
        {"bytes=-4", 206, kPng.substr(20), "bytes 20-23/" + size},
        {"bytes=-100", 206, kPng, "bytes 0-23/" + size},
        {"bytes=20-999", 206, kPng.substr(20), "bytes 20-23/" + size},
        {"bytes=24-", 416, "", "bytes */" + size},
        {"bytes=-0", 416, "", "bytes */" + size},
        {"bytes=5-2", 416, "", "bytes */" + size},
        {"bytes=abc", 416, "", "bytes */" + size},
        {"bytes=0-1,4-5", 200, kPng, ""},  // several ranges: the whole file
        {"items=0-3", 200, kPng, ""},
        {"bytes=0-3", 206, kPng.substr(0, 4), "bytes 0-3/" + size, last},
        {"bytes=0-3", 200, kPng, "", "Mon, 01 Jan 2001 00:00:00 GMT"},  // changed since
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range + " " + c.ifRange);
        platform::http::Headers h{{"Range", c.range}};
        if (!c.ifRange.empty()) h.emplace("If-Range", c.ifRange);
        auto resp = Call("GET", "/uploads/logo.png", h);
        EXPECT_EQ(resp.status, c.status);
        // A 416 has a message as its body, which is not compared here; its "Content-Range" is
        // still checked below.
        if (c.status != 416) {
            EXPECT_EQ(resp.body, c.body);
            EXPECT_EQ(resp.Header("Content-Length"), std::to_string(c.body.size()));
        }
        EXPECT_EQ(resp.Header("Content-Range").value_or(""), c.contentRange);
    }
    auto head = Call("HEAD", "/uploads/logo.png", {{"Range", "bytes=0-3"}});
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.body, "");
    // The length of the requested part, not of the file.
    EXPECT_EQ(head.Header("Content-Length"), "4");
}

TEST_F(UploadsTest, HandsOtherRequestsToThePages) {
    struct Case {
        const char* method;
        const char* path;
    };
    // "/uploads" lacks the final slash and "/uploadsx/" merely starts alike. "/%zz" cannot be
    // decoded, but it does not begin with the prefix, so it is passed on instead of answered with
    // 404.
    const Case cases[] = {
        {"POST", "/uploads/logo.png"}, {"PUT", "/uploads/logo.png"}, {"DELETE", "/uploads/logo.png"},
        {"GET", "/uploadsx/a.png"},   {"GET", "/uploads"},          {"GET", "/"},
        {"GET", "/index.html"},       {"GET", "/%zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        passed_on_ = 0;
        EXPECT_EQ(Call(c.method, c.path).status, 299);
        EXPECT_EQ(passed_on_, 1);
    }
}

TEST_F(UploadsTest, NeverServesAnythingOutsideTheFolder) {
    const stdfs::path data = data_.data_dir();
    std::ofstream(data / "data.db") << kSecret;
    stdfs::create_directories(data / "uploads2");
    // The sibling folder's name begins with "uploads", which would fool a check that compared
    // paths as plain text instead of by component.
    std::ofstream(data / "uploads2" / "secret") << kSecret;
    // These links lie inside the folder but point out of it, absolutely, relatively and by way of
    // a directory. They are caught only once the real path is known.
    stdfs::create_symlink(data / "data.db", Folder() / "escape.png");
    stdfs::create_symlink("../data.db", Folder() / "relative-escape.png");
    stdfs::create_symlink(data, Folder() / "linkdir");
    stdfs::create_symlink(data / "uploads2", Folder() / "uploads2-link");
    stdfs::create_directories(Folder() / "sub");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((Folder() / "pipe").c_str(), 0644), 0);

    // Decoding happens once: "%2e%2e%2f" becomes "../", but "%252e" becomes the literal text
    // "%2e", which names no file. In "sub/../../data.db" the second ".." is dropped at the folder,
    // leaving a "data.db" that does not exist there. Backslashes and NUL bytes are refused
    // outright, and a directory or pipe fails the regular-file test.
    const char* attempts[] = {
        "/uploads/",
        "/uploads//",
        "/uploads/../data.db",
        "/uploads/..%2fdata.db",
        "/uploads/..%2Fdata.db",
        "/uploads/%2e%2e/data.db",
        "/uploads/%2e%2e%2fdata.db",
        "/uploads/..%5cdata.db",
        "/uploads/..\\data.db",
        "/uploads/%2e%2e%5c%2e%2e%5cdata.db",
        "/uploads/%252e%252e%252fdata.db",
        "/uploads/..%252fdata.db",
        "/uploads//../data.db",
        "/uploads/./../../tellam/data.db",
        "/uploads/sub/../../data.db",
        "/uploads/../uploads2/secret",
        "/uploads/escape.png",
        "/uploads/relative-escape.png",
        "/uploads/linkdir/data.db",
        "/uploads/uploads2-link/secret",
        "/uploads/%00logo.png",
        "/uploads/logo.png%00.txt",
        "/uploads/%zz",
        "/uploads/sub",
        "/uploads/pipe",
        "/uploads/missing.png",
        "/%75ploads/../data.db",
    };
    for (const char* path : attempts) {
        for (const char* method : {"GET", "HEAD"}) {
            SCOPED_TRACE(std::string(method) + " " + path);
            auto resp = Call(method, path);
            EXPECT_EQ(resp.status, 404);
            // The same answer for every attempt, so the reply does not reveal whether the path
            // exists outside. HEAD gets this body too.
            EXPECT_EQ(resp.body, "404 page not found");
            EXPECT_EQ(resp.Header("Content-Type"), "text/plain; charset=utf-8");
        }
    }
    // Not one attempt may reach the next handler, including the one whose escape is broken and the
    // one that encodes the prefix itself.
    EXPECT_EQ(passed_on_, 0);

    // What stays inside the folder is served, whatever the spelling.
    stdfs::create_symlink("logo.png", Folder() / "alias.png");
    // "../../logo.png" loses both climbs at the folder and becomes "logo.png"; the alias is a link
    // whose real path stays inside.
    for (const char* path : {"/uploads/alias.png", "/uploads/sub/../logo.png", "/uploads/%6cogo.png",
                             "/uploads/../../logo.png", "/%75ploads/logo.png"}) {
        SCOPED_TRACE(path);
        auto resp = Call("GET", path);
        EXPECT_EQ(resp.status, 200);
        EXPECT_EQ(resp.body, kPng);
    }
}

}  // namespace
}  // namespace tellam::infra::uploads
