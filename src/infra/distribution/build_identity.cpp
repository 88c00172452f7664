#include "infra/distribution/build_identity.h"

#include <string>

namespace tellam::infra::distribution {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Result<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        int hi = i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return Fail("内嵌分销员身份的转义不完整：" + std::string(s));
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

Result<Info> ParseBuildIdentity(std::string_view text) {
    Info info;
    if (text.empty()) return info;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return Fail("内嵌分销员身份缺少等号：" + std::string(pair));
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
            info.Meta[key.substr(5)] = value;
        } else {
            return Fail("内嵌分销员身份含未知字段：" + key);
        }
    }
    if (info.Code.empty()) return Fail("内嵌分销员身份缺少 code");
    return info;
}

}  // namespace tellam::infra::distribution
