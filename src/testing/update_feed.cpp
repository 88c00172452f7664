/*
 * Builds update packages in memory and serves them over HTTP with a matching manifest. Fake
 * programs go into a gzipped tar, whose size and digest ManifestFor puts into the manifest while
 * registering the package as a route. The test may alter that JSON before ServeManifest publishes
 * it. Routes and the request log are shared between the test and the server's handler, so both are
 * accessed under `mu_`.
 */
#include "testing/update_feed.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace tellam::testing {

// Produces a zeroed 64-byte ELF header with only the identifying fields filled in, followed by the
// payload. It has no program headers, so it can pass for a program in a header check but cannot
// run.
std::string ElfBytes(std::string_view payload, unsigned machine) {
    std::string h(64, '\0');
    h[0] = 0x7f;
    h[1] = 'E';
    h[2] = 'L';
    h[3] = 'F';
    h[4] = 2;  // 64-bit
    h[5] = 1;  // little-endian
    h[6] = 1;
    h[16] = 2;  // ET_EXEC
    // The machine number is stored low byte first, matching the little-endian mark above: 0x1234
    // becomes 0x34, 0x12.
    h[18] = static_cast<char>(machine & 0xff);
    h[19] = static_cast<char>((machine >> 8) & 0xff);
    h[20] = 1;
    return h + std::string(payload);
}

std::string MakeTarGz(const std::vector<TarEntry>& entries) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // libarchive hands over finished blocks through the callback, which appends them to `out`.
    // Returning `n` says the whole block was taken.
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* user, const void* buf, size_t n) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(buf), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    for (const TarEntry& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.name.c_str());
        archive_entry_set_perm(en, e.mode);
        switch (e.kind) {
            case TarEntry::File:
                archive_entry_set_filetype(en, AE_IFREG);
                // The size has to be known before the header is written, because tar stores it
                // there, ahead of the data.
                archive_entry_set_size(en, static_cast<la_int64_t>(e.data.size()));
                break;
            case TarEntry::Dir:
                archive_entry_set_filetype(en, AE_IFDIR);
                break;
            case TarEntry::Symlink:
                archive_entry_set_filetype(en, AE_IFLNK);
                archive_entry_set_symlink(en, e.target.c_str());
                break;
            case TarEntry::Hardlink:
                // A hard link is a regular file entry with a link target and no data of its own.
                archive_entry_set_filetype(en, AE_IFREG);
                archive_entry_set_hardlink(en, e.target.c_str());
                archive_entry_set_size(en, 0);
                break;
            case TarEntry::Fifo:
                archive_entry_set_filetype(en, AE_IFIFO);
                break;
        }
        archive_write_header(a, en);
        if (e.kind == TarEntry::File && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(en);
    }
    // Closing flushes the end of the tar and gzip streams through the callback, so `out` is
    // complete only after this.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

std::string GoodPackage() {
    return MakeTarGz({{"tellam", ElfBytes("new program")}, {"tellam-gtk.so", ElfBytes("new module")}});
}

namespace {

// Encodes the raw digest bytes, not their hex form: SHA-256 gives 32 bytes and so 44 characters.
std::string Digest(std::string_view data, const EVP_MD* md) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
    return Base64(std::string_view(reinterpret_cast<char*>(out), n));
}

}  // namespace

std::string Base64(std::string_view data) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. Four input bytes reserve 9; the call returns 8 and the resize drops
    // the NUL.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Sha256Base64(std::string_view data) { return Digest(data, EVP_sha256()); }
std::string Sha512Base64(std::string_view data) { return Digest(data, EVP_sha512()); }

UpdateFeed::UpdateFeed(std::string host) : host_(std::move(host)) {
    platform::http::ServerOptions o;
    o.host = host_;
    // Port 0 lets the system pick a free port; URL asks the server for the real one.
    o.port = 0;
    o.answerTimeout = std::chrono::minutes(10);
    o.writeTimeout = std::chrono::minutes(2);
    server_ = std::make_unique<platform::http::Server>(o, [this](const platform::http::Request& req,
                                                                  platform::http::Response& resp) {
        Route route;
        {
            std::lock_guard lock(mu_);
            // Logged before the lookup, so requests answered with 404 appear too. The query is
            // kept in the log but ignored in matching: "/a?b=1" is served by the route "/a".
            requests_.push_back(req.path + (req.query.empty() ? "" : "?" + req.query));
            auto it = routes_.find(req.path);
            if (it != routes_.end()) route = it->second;
        }
        if (!route) {
            resp.status = 404;
            return;
        }
        // Runs on a copy, outside the lock, so a slow route does not hold up others and a route
        // may itself call Serve or Requests.
        route(req, resp);
    });
    auto started = server_->Start();
    EXPECT_TRUE(started) << (started ? "" : started.error().Text());
}

// The handler uses the routes, log and mutex, so the server is stopped before they are destroyed.
UpdateFeed::~UpdateFeed() { server_->Stop(); }

std::string UpdateFeed::URL(std::string_view path) const {
    return "http://" + host_ + ":" + std::to_string(server_->Port()) + std::string(path);
}

void UpdateFeed::Serve(std::string path, Route route) {
    std::lock_guard lock(mu_);
    // A later call for the same path replaces the route; a request that already copied the old one
    // finishes with it.
    routes_[std::move(path)] = std::move(route);
}

void UpdateFeed::Serve(std::string path, int status, std::string body, std::string contentType) {
    Serve(std::move(path), [status, body = std::move(body), contentType](const platform::http::Request&,
                                                                         platform::http::Response& r) {
        r.status = status;
        r.SetHeader("Content-Type", contentType);
        r.body = body;
    });
}

// Also serves the package, at a fixed path. A second call with another package replaces the first,
// after which the earlier manifest's size and digest no longer describe what is served.
nlohmann::json UpdateFeed::ManifestFor(std::string_view version, const std::string& package) {
    Serve("/tellam.tar.gz", 200, package);
    return {{"schemaVersion", 1},
            {"version", version},
            {"name", "禾岚 " + std::string(version)},
            {"notes", "修复若干问题"},
            {"publishedAt", "2026-12-01T08:00:00Z"},
            {"artifacts",
             {{{"url", "/tellam.tar.gz"},
               {"platform", "linux"},
               {"arch", "amd64"},
               {"size", package.size()},
               {"digest", Sha256Base64(package)}}}}};
}

void UpdateFeed::ServeManifest(const nlohmann::json& manifest, std::string path) {
    Serve(std::move(path), 200, manifest.dump(), "application/json");
}

std::vector<std::string> UpdateFeed::Requests() const {
    std::lock_guard lock(mu_);
    // Returns a copy made under the lock, so the test can inspect it while requests keep arriving.
    return requests_;
}

}  // namespace tellam::testing
