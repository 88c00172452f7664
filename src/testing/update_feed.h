#pragma once

// An update feed on loopback for the updater's tests: manifests and packages
// made at test time, served by the program's own HTTP server.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/server.h"

namespace tellam::testing {

// The head of a 64-bit little-endian ELF file for `machine` (62: x86-64),
// followed by `payload`: enough for the package's checks.
std::string ElfBytes(std::string_view payload = "body", unsigned machine = 62);

struct TarEntry {
    enum Kind { File, Dir, Symlink, Hardlink, Fifo };
    TarEntry(std::string n, std::string d, unsigned m = 0755) : name(std::move(n)), data(std::move(d)), mode(m) {}
    TarEntry(Kind k, std::string n, std::string t = {}) : name(std::move(n)), kind(k), target(std::move(t)) {}

    std::string name;
    std::string data;
    Kind kind = File;
    std::string target;  // of a link
    unsigned mode = 0755;
};

// A gzip-compressed tar archive of `entries`, in their order.
std::string MakeTarGz(const std::vector<TarEntry>& entries);
// The usual package: "tellam" and "tellam-gtk.so", both ELF.
std::string GoodPackage();

std::string Sha256Base64(std::string_view data);
std::string Sha512Base64(std::string_view data);

// The base64 text of `data` (padded).
std::string Base64(std::string_view data);

class UpdateFeed {
public:
    using Route = std::function<void(const platform::http::Request&, platform::http::Response&)>;

    // On 127.0.0.1 at a free port, or at `host` (another loopback address).
    explicit UpdateFeed(std::string host = "127.0.0.1");
    ~UpdateFeed();

    std::string URL(std::string_view path) const;
    int Port() const { return server_->Port(); }

    void Serve(std::string path, Route route);
    void Serve(std::string path, int status, std::string body, std::string contentType = "application/octet-stream");
    // A manifest for `version` whose one artefact is `package` served at
    // "/tellam.tar.gz" (also put there), with its sha256 digest and size.
    nlohmann::json ManifestFor(std::string_view version, const std::string& package);
    void ServeManifest(const nlohmann::json& manifest, std::string path = "/stable.json");

    // The requests seen, as "path?query".
    std::vector<std::string> Requests() const;

private:
    std::string host_;
    std::unique_ptr<platform::http::Server> server_;
    mutable std::mutex mu_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
};

}  // namespace tellam::testing
