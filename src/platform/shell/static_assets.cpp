#include "platform/shell/static_assets.h"

#include "base/text.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tellam::platform::shell {

const EmbeddedFile* EmbeddedBundle::Find(std::string_view path) const {
    for (const auto& f : *this) {
        if (f.path == path) return &f;
    }
    return nullptr;
}

std::string_view ContentTypeFor(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string ext(path.substr(dot));
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [e, t] : kTypes) {
        if (e == ext) return t;
    }
    return "application/octet-stream";
}

bool PercentDecode(std::string_view in, std::string& out) {
    auto decoded = base::PercentDecode(in);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
}

namespace {

// A validator of a file's bytes: 64-bit FNV-1a, quoted as an entity tag.
// It only has to change when the bytes do.
std::string EntityTag(std::string_view data) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(h >> shift) & 0xf];
    return out + "\"";
}

// Whether an If-None-Match list ("*", or tags separated by commas, weak or
// strong) names `tag`.
bool NamesTag(std::string_view list, std::string_view tag) {
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The tags of a bundle's files, each worked out on its first request.
class EntityTags {
public:
    explicit EntityTags(const EmbeddedBundle& bundle) : tags_(bundle.count) {}
    std::string For(const EmbeddedBundle& bundle, const EmbeddedFile& f) {
        const std::size_t i = static_cast<std::size_t>(&f - bundle.begin());
        std::lock_guard lock(mu_);
        if (tags_[i].empty()) tags_[i] = EntityTag(f.data);
        return tags_[i];
    }

private:
    std::mutex mu_;
    std::vector<std::string> tags_;
};

}  // namespace

http::Handler NewStaticAssets(const EmbeddedBundle& bundle) {
    auto tags = std::make_shared<EntityTags>(bundle);
    return [&bundle, tags](const http::Request& req, http::Response& resp) {
        auto not_found = [&resp] {
            resp.status = 404;
            resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
            resp.body = "404 page not found";
        };
        if (req.method != "GET" && req.method != "HEAD") return not_found();
        std::string path;
        if (!PercentDecode(req.path, path) || path.empty() || path[0] != '/') return not_found();
        // The bundle holds no such names, but refuse them outright rather than
        // relying on that.
        if (path.find("/../") != std::string::npos || path.ends_with("/..") ||
            path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) {
            return not_found();
        }
        if (path.ends_with('/')) path += "index.html";
        const EmbeddedFile* f = bundle.Find(path);
        if (f == nullptr) return not_found();
        const std::string tag = tags->For(bundle, *f);
        resp.SetHeader("ETag", tag);
        // The build names every file under /assets/ after a hash of its
        // content, so a name never comes back with other bytes: a reload
        // takes them from the cache without asking. The pages that name
        // them (index.html) are checked on every load, against their tag.
        resp.SetHeader("Cache-Control",
                       path.starts_with("/assets/") ? "public, max-age=31536000, immutable" : "no-cache");
        if (auto asked = req.Header("If-None-Match"); asked && NamesTag(*asked, tag)) {
            resp.status = 304;
            return;
        }
        resp.status = 200;
        resp.SetHeader("Content-Type", std::string(ContentTypeFor(path)));
        if (req.method == "GET") {
            resp.body.assign(f->data);
        } else {
            // HEAD: the length the body would have, which servers keep.
            resp.SetHeader("Content-Length", std::to_string(f->data.size()));
        }
    };
}

}  // namespace tellam::platform::shell
