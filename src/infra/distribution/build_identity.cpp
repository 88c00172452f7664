/*
 * Cuts "&"-separated pairs off the front of the text, splits each at its first "=", and stores the
 * unescaped value in an Info. The first unreadable pair ends the parse with an error, so callers
 * never see a half-filled identity.
 */
#include "infra/distribution/build_identity.h"

#include "base/text.h"

#include <string>

namespace tellam::infra::distribution {
namespace {

Result<std::string> Unescape(std::string_view s) {
    auto decoded = base::PercentDecode(s);
    if (!decoded) return Fail("内嵌分销员身份的转义不完整：" + std::string(s));
    return std::move(*decoded);
}

}  // namespace

Result<Info> ParseBuildIdentity(std::string_view text) {
    Info info;
    if (text.empty()) return info;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        // Without a further "&" the pair is the whole rest, and the emptied text ends the loop.
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return Fail("内嵌分销员身份缺少等号：" + std::string(pair));
        // Unescaping comes after splitting, so an escaped separator can be part of a value:
        // "meta.region=e%26w" stores "e&w" under "region".
        std::string key = TL_TRY(Unescape(pair.substr(0, eq)));
        std::string value = TL_TRY(Unescape(pair.substr(eq + 1)));
        if (key == "code") {
            info.Code = value;
        } else if (key == "name") {
            info.Name = value;
        } else if (key == "hideAboutContact") {
            if (value == "1" || value == "true") info.HideAboutContact = true;
            else if (value == "0" || value == "false" || value.empty()) info.HideAboutContact = false;
            else return Fail("内嵌分销员身份的 hideAboutContact 取值无效：" + value);
        } else if (key.starts_with("meta.") && key.size() > 5) {
            // A repeated key overwrites the earlier value.
            info.Meta[key.substr(5)] = value;
        } else {
            return Fail("内嵌分销员身份含未知字段：" + key);
        }
    }
    if (info.Code.empty()) return Fail("内嵌分销员身份缺少 code");
    return info;
}

}  // namespace tellam::infra::distribution
