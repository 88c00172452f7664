/*
 * Two checks that open nothing themselves: each returns Ok or a failure carrying the reason as
 * text.
 */
#include "platform/shell/opener.h"

#include <fmt/format.h>

namespace tellam::platform::shell {

Status CheckExternalURL(std::string_view url) {
    std::string low(url.substr(0, 8));
    for (char& c : low) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (low.starts_with("https://") || low.starts_with("http://") || low.starts_with("mailto:")) {
        for (char c : url) {
            // Without the cast, UTF-8 bytes would be negative where char is signed and count as
            // control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Fail("网址含有控制字符，已拒绝打开");
        }
        return Ok();
    }
    return Fail(fmt::format("只能打开 http、https 或 mailto 地址：{}", url));
}

Status CheckExternalPath(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !path.is_absolute()) return Fail("只能打开绝对路径的文件");
    // With `ec`, a failed lookup reads as not existing instead of throwing.
    if (!std::filesystem::exists(path, ec)) return Fail(fmt::format("文件不存在：{}", path.string()));
    return Ok();
}

}  // namespace tellam::platform::shell
