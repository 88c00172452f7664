/*
 * Calls the handler from NewStaticAssets directly, with no server in between. Each request is
 * built by hand, and the response the handler fills in is checked for status, headers and body.
 * The serving and not-found tests share an embedded test bundle, while the caching test builds its
 * own, with one file under /assets/ and one outside it.
 */
#include "platform/shell/static_assets.h"

#include <gtest/gtest.h>

#include "embedded/shell_test_pages.h"

namespace tellam::platform::shell {
namespace {

// Leaving out ifNoneMatch sends no such header, while an empty string sends one with an empty
// value.
http::Response Get(const http::Handler& h, std::string path, std::string method = "GET",
                   std::optional<std::string> ifNoneMatch = std::nullopt) {
    http::Request req;
    req.method = std::move(method);
    req.path = std::move(path);
    if (ifNoneMatch) req.headers.emplace("If-None-Match", *ifNoneMatch);
    http::Response resp;
    h(req, resp);
    return resp;
}

TEST(StaticAssets, ServesTheBundleWithContentTypes) {
    auto h = NewStaticAssets(embedded::kShellTestPages);
    auto index = Get(h, "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(index.body.find("<!doctype html>"), std::string::npos);
    EXPECT_EQ(Get(h, "/test.js").Header("Content-Type"), "text/javascript; charset=utf-8");
    // The escape decodes to a dot before the lookup, so this finds "/test.js".
    EXPECT_EQ(Get(h, "/test%2Ejs").status, 200);
    auto head = Get(h, "/index.html", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(Get(h, "/index.html").body.size()));
}

TEST(StaticAssets, AnswersNotFoundForEverythingElse) {
    auto h = NewStaticAssets(embedded::kShellTestPages);
    // Paths are judged after decoding: "/%2e%2e/index.html" becomes "/../index.html", and
    // "/test.js%00" ends in a NUL byte. "/bad%zz" already fails to decode, and "index.html" lacks
    // the leading slash.
    for (const char* p : {"/missing.js", "/../index.html", "/%2e%2e/index.html", "/a/..", "/bad%zz", "index.html",
                          "/test.js%00", "/x\\index.html"}) {
        auto r = Get(h, p);
        EXPECT_EQ(r.status, 404) << p;
        EXPECT_EQ(r.body, "404 page not found") << p;
    }
    EXPECT_EQ(Get(h, "/index.html", "POST").status, 404);
}

TEST(StaticAssets, HashedAssetsAreCachedForGoodAndPagesRevalidateByTag) {
    // Static storage, because the handler keeps a reference to the bundle rather than a copy.
    static const EmbeddedFile files[] = {{"/index.html", "<!doctype html>"}, {"/assets/app-1a2b3c.js", "let a=1"}};
    static const EmbeddedBundle bundle{files, 2};
    auto h = NewStaticAssets(bundle);
    auto page = Get(h, "/");
    auto asset = Get(h, "/assets/app-1a2b3c.js");
    EXPECT_EQ(page.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(asset.Header("Cache-Control"), "public, max-age=31536000, immutable");
    const std::string tag = page.Header("ETag").value_or("");
    ASSERT_FALSE(tag.empty());
    EXPECT_NE(asset.Header("ETag"), tag);

    struct Case {
        std::string ifNoneMatch;
        int status;
    };
    // The list is split at commas, blanks are trimmed and "W/" is dropped, so the third case
    // passes over "other" and matches its second item. An empty list names no tag and gets the
    // full answer.
    for (const Case& c : std::vector<Case>{{tag, 304},
                                           {"W/" + tag, 304},
                                           {"\"other\", " + tag, 304},
                                           {"*", 304},
                                           {"\"other\"", 200},
                                           {"", 200}}) {
        auto r = Get(h, "/index.html", "GET", c.ifNoneMatch);
        EXPECT_EQ(r.status, c.status) << c.ifNoneMatch;
        // The handler sets the tag before it chooses between 304 and 200, so both carry it.
        EXPECT_EQ(r.Header("ETag"), tag) << c.ifNoneMatch;
        EXPECT_EQ(r.body.empty(), c.status == 304) << c.ifNoneMatch;
    }
}

TEST(StaticAssets, ContentTypeByExtension) {
    EXPECT_EQ(ContentTypeFor("/app-icon.PNG"), "image/png");
    // The last dot is at index 2 and the last slash at 4, so the dot belongs to a directory and
    // the name has no extension.
    EXPECT_EQ(ContentTypeFor("/a.b/file"), "application/octet-stream");
    EXPECT_EQ(ContentTypeFor("/x.woff2"), "font/woff2");
}

}  // namespace
}  // namespace tellam::platform::shell
