#include "platform/shell/static_assets.h"

#include "base/text.h"

#include <array>
#include <utility>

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

http::Handler NewStaticAssets(const EmbeddedBundle& bundle) {
    return [&bundle](const http::Request& req, http::Response& resp) {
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
        resp.status = 200;
        resp.SetHeader("Content-Type", std::string(ContentTypeFor(path)));
        resp.SetHeader("Cache-Control", "no-cache");
        if (req.method == "GET") resp.body.assign(f->data);
    };
}

}  // namespace tellam::platform::shell
