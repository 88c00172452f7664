/*
 * Serves the phone page bundle through a lookup function instead of the file system. A request
 * passes the method check, its path is cleaned to a bundle name, and the lookup either gives the
 * file or leads to "index.html" as the fallback. Caching headers are chosen per name in the
 * handler, while Send writes the status, type and body. The handler keeps nothing between requests
 * apart from the lookup it owns.
 */
#include "infra/mobileweb/pages.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "infra/mobileweb/router.h"

namespace tellam::infra::mobileweb {

namespace http = platform::http;

namespace {

constexpr std::string_view kPlaceholder = R"(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>禾岚会员管理 · 手机访问</title>
</head>
<body>
<h1>手机端页面尚未构建</h1>
<p>本机已开启手机访问服务，但当前程序未包含移动端页面资源。</p>
<p>请安装正式发布的安装包，或在构建程序时一并构建手机端页面后再试。</p>
</body>
</html>
)";

// The path as a rooted, cleaned name below the bundle: "." and ".." resolved
// (never above the root), repeated slashes joined, the leading "/" dropped.
std::optional<std::string> CleanName(std::string_view raw) {
    // Decoded before splitting, so "%2e%2e" is resolved like ".." and "%2F" separates like "/". A
    // path that cannot be decoded has no name, and the caller answers 404.
    auto decoded = base::PercentDecode(raw);
    if (!decoded) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t pos = 0;
    const std::string& p = *decoded;
    while (pos <= p.size()) {
        // Without a further slash, find gives npos; min turns that into the end of the path, and
        // pos then steps past the end and stops the loop.
        const std::size_t slash = std::min(p.find('/', pos), p.size());
        std::string part = p.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // "/x/../assets//app-1a2b.js" becomes "assets/app-1a2b.js"; with nothing left to pop,
            // "/../../etc/passwd" becomes "etc/passwd".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string name;
    for (const auto& part : parts) name += (name.empty() ? "" : "/") + part;
    return name;
}

void NoCache(http::Response& resp) {
    resp.SetHeader("Cache-Control", "no-cache, must-revalidate");
    resp.SetHeader("Pragma", "no-cache");
}

void Send(const http::Request& req, http::Response& resp, const PageFile& f) {
    resp.status = 200;
    resp.SetHeader("Content-Type", std::string(f.contentType));
    // HEAD carries no body, so the length a GET would have is stated by hand.
    if (req.method == "HEAD") {
        resp.SetHeader("Content-Length", std::to_string(f.data.size()));
        return;
    }
    resp.body = std::string(f.data);
}

}  // namespace

void WritePlaceholder(http::Response& resp) {
    resp.status = 503;
    resp.SetHeader("Content-Type", "text/html; charset=utf-8");
    resp.body = std::string(kPlaceholder);
}

http::Handler NewPageServer(PageLookup pages) {
    return [pages = std::move(pages)](const http::Request& req, http::Response& resp) {
        if (req.method != "GET" && req.method != "HEAD") return WriteNotFound(resp);
        if (!pages) return WritePlaceholder(resp);
        auto name = CleanName(req.path);
        if (!name) return WriteNotFound(resp);
        // The root path cleans to an empty name and means the start page.
        if (name->empty()) *name = "index.html";
        auto file = pages(*name);
        if (!file) {
            // A route of the app, or nothing at all: the app decides.
            auto index = pages("index.html");
            if (!index) return WritePlaceholder(resp);
            Send(req, resp, {index->data, "text/html; charset=utf-8"});
            NoCache(resp);
            return;
        }
        if (*name == "index.html") {
            // Tests the path as requested, not the cleaned name: "/" also has the name
            // "index.html" and must be served, or the redirect to "./" would loop.
            if (req.path.ends_with("/index.html")) {
                resp.status = 301;
                resp.SetHeader("Location", "./");
                return;
            }
            NoCache(resp);
        } else if (name->starts_with("assets/")) {
            resp.SetHeader("Cache-Control", "public, max-age=31536000, immutable");
        }
        Send(req, resp, *file);
    };
}

}  // namespace tellam::infra::mobileweb
