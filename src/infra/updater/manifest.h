#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

// The update feed's manifest: the request's address, and the one JSON object
// that answers it.
namespace tellam::infra::updater {

inline constexpr std::string_view kPlatform = "linux";
inline constexpr std::string_view kArch = "amd64";

inline const Error ErrNoFittingArtifact = Error::New("更新清单中没有适用于本机（linux/amd64）的更新包");
inline const Error ErrArtifactSigned = Error::New("更新包带有签名，但本程序未配置验签公钥，已拒绝");

struct Artifact {
    std::string url;  // absolute, resolved against the manifest's address
    std::string filename;
    std::string filetype;
    int64_t size = 0;  // 0: not given
    std::string digestAlgo;  // "sha256" or "sha512"
    std::string digest;      // the raw digest bytes, decoded from base64
};

struct Manifest {
    std::string version;  // without a leading "v"
    std::string name;
    std::string notes;
    std::optional<std::chrono::system_clock::time_point> publishedAt;
    Artifact artifact;  // the first one that fits this machine
};

// The manifest request's address: `{{platform}}`, `{{arch}}`, `{{version}}`
// and `{{channel}}` replaced by their escaped values where the address has
// them, else platform, arch and version added as query parameters.
std::string ManifestURL(std::string_view feed, std::string_view version);

// Decodes a manifest fetched from `manifestURL` and picks its artefact for
// linux/amd64. Fails on a schema above 1, a missing version, no fitting
// artefact, a signed artefact, a URL the feed rule refuses, or a digest that
// is missing, of an unknown kind or not base64 of the right length.
[[nodiscard]] Result<Manifest> ParseManifest(std::string_view body, std::string_view manifestURL);

}  // namespace tellam::infra::updater
