/*
 * Builds the address of the update manifest request and turns the JSON answer into a Manifest with
 * one artefact. ParseManifest checks the document, walks its artefacts in order and hands the
 * first that fits this machine to ReadArtifact, which resolves the download address, fills in name
 * and type, and decodes the digest. The first failure ends the parse, so a caller gets a complete
 * Manifest or an error. The address given to ParseManifest is also the base for relative artefact
 * addresses.
 */
#include "infra/updater/manifest.h"

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/text.h"
#include "base/time_text.h"
#include "infra/updater/fetch.h"
#include "infra/updater/version.h"

namespace tellam::infra::updater {

namespace {

using nlohmann::json;

// `from` must not be empty, since an empty string matches at every position. The search resumes
// behind the inserted text, so a replacement is never scanned again.
bool ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    bool any = false;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
        any = true;
    }
    return any;
}

// A missing key and a value that is not a string both give an empty string, so callers treat the
// two alike.
std::string Text(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An artefact that names no platform counts as fitting; the same holds for the architecture below.
bool FitsPlatform(std::string_view p) {
    std::string v = base::AsciiLower(base::TrimSpace(p));
    return v.empty() || v == "linux";
}

bool FitsArch(std::string_view a) {
    std::string v = base::AsciiLower(base::TrimSpace(a));
    return v.empty() || v == "amd64" || v == "x86_64" || v == "x64";
}

// The query is cut before the slash is sought and decoding comes last, so neither a slash in the
// query nor an encoded one splits the name: "/a/app%20x.tar.gz?k=b/c" gives "app x.tar.gz".
std::string LastSegment(std::string_view url) {
    std::string_view u = url.substr(0, url.find_first_of("?#"));
    size_t slash = u.rfind('/');
    std::string seg(slash == std::string_view::npos ? u : u.substr(slash + 1));
    return base::PercentDecode(seg).value_or(seg);
}

std::string Extension(std::string_view name) {
    std::string lower = base::AsciiLower(name);
    // Tested first because the last dot alone would give just "gz".
    if (lower.ends_with(".tar.gz")) return "tar.gz";
    size_t dot = lower.rfind('.');
    return dot == std::string::npos ? std::string() : lower.substr(dot + 1);
}

Result<Artifact> ReadArtifact(const json& a, std::string_view manifestURL) {
    // A signature is refused rather than ignored, as nothing here could verify it.
    if (!Text(a, "signature").empty() || !Text(a, "signatureAlgo").empty()) return Fail(ErrArtifactSigned);
    Artifact out;
    std::string url = Text(a, "url");
    if (url.empty()) return Fail("更新清单中的更新包缺少下载地址");
    out.url = TL_TRY(ResolveURL(manifestURL, url));
    // The check runs on the resolved address, because a relative one gets its host from the
    // manifest's address.
    TL_CHECK(CheckFeedURL(out.url));
    out.filename = Text(a, "filename");
    if (out.filename.empty()) out.filename = LastSegment(out.url);
    out.filetype = Text(a, "filetype");
    if (out.filetype.empty()) out.filetype = Extension(out.filename);
    // A negative size becomes 0, which means "not given".
    if (auto s = a.find("size"); s != a.end() && s->is_number_integer()) out.size = std::max<int64_t>(0, s->get<int64_t>());
    std::string algo = base::AsciiLower(Text(a, "digestAlgo"));
    if (algo.empty()) algo = "sha256";
    if (algo != "sha256" && algo != "sha512") return Fail("更新包的摘要算法不受支持：" + algo);
    out.digestAlgo = algo;
    std::string digest = base::TrimSpace(Text(a, "digest"));
    if (digest.empty()) return Fail("更新清单没有给出更新包的摘要，已拒绝");
    while (digest.size() % 4 != 0) digest.push_back('=');
    // Padding was restored above, so a SHA-256 digest sent as 43 characters is decoded as 44 and
    // yields 32 bytes.
    auto raw = base::DecodeBase64Std(digest);
    size_t want = algo == "sha256" ? 32 : 64;
    if (!raw || raw->size() != want) return Fail("更新清单中的更新包摘要无效，已拒绝");
    out.digest = std::move(*raw);
    return out;
}

}  // namespace

std::string ManifestURL(std::string_view feed, std::string_view version) {
    std::string url(feed);
    bool placed = false;
    placed |= ReplaceAll(url, "{{platform}}", base::PercentEncode(kPlatform));
    placed |= ReplaceAll(url, "{{arch}}", base::PercentEncode(kArch));
    placed |= ReplaceAll(url, "{{version}}", base::PercentEncode(version));
    // Replaced by nothing, yet it still counts as placed, so a feed with just this placeholder
    // gets no query parameters.
    placed |= ReplaceAll(url, "{{channel}}", "");
    if (placed) return url;
    // The fragment is set aside so that the parameters land before it: "/f?a=1#x" becomes
    // "/f?a=1&platform=linux&arch=amd64&version=1.2#x".
    size_t hash = url.find('#');
    std::string fragment;
    if (hash != std::string::npos) {
        fragment = url.substr(hash);
        url.resize(hash);
    }
    if (url.find('?') == std::string::npos) {
        url += '?';
    } else if (url.back() != '?' && url.back() != '&') {
        url += '&';
    }
    url += "platform=" + base::PercentEncode(kPlatform) + "&arch=" + base::PercentEncode(kArch) +
           "&version=" + base::PercentEncode(version);
    return url + fragment;
}

Result<Manifest> ParseManifest(std::string_view body, std::string_view manifestURL) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line tests.
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Fail("更新清单不是有效的 JSON 对象");
    // A manifest without a schemaVersion is accepted.
    if (auto sv = doc.find("schemaVersion"); sv != doc.end()) {
        if (!sv->is_number_integer()) return Fail("更新清单的 schemaVersion 无效");
        if (sv->get<int64_t>() > 1) return Fail("更新清单版本过新（schemaVersion " + std::to_string(sv->get<int64_t>()) + "），请手动升级");
    }
    Manifest m;
    m.version = NormalizeFeedVersion(Text(doc, "version"));
    if (m.version.empty()) return Fail("更新清单缺少版本号");
    m.name = Text(doc, "name");
    m.notes = Text(doc, "notes");
    if (std::string p = Text(doc, "publishedAt"); !p.empty()) m.publishedAt = base::ParseTimeTextStrict(p);
    auto artifacts = doc.find("artifacts");
    if (artifacts == doc.end() || !artifacts->is_array()) return Fail(ErrNoFittingArtifact);
    for (const json& a : *artifacts) {
        if (!a.is_object()) continue;
        if (!FitsPlatform(Text(a, "platform")) || !FitsArch(Text(a, "arch"))) continue;
        // The first fitting entry decides: if it is faulty the whole parse fails, and later
        // entries are not tried.
        m.artifact = TL_TRY(ReadArtifact(a, manifestURL));
        return m;
    }
    return Fail(ErrNoFittingArtifact);
}

}  // namespace tellam::infra::updater
