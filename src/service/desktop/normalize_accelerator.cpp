#include "service/desktop/normalize_accelerator.h"

#include "platform/shell/accelerator.h"

namespace tellam::service {

namespace {

constexpr std::string_view kSpace = " \t\n\r\v\f";

std::string_view Trim(std::string_view s) {
    auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

bool IsFunctionKey(std::string_view key) { return key.size() >= 2 && key[0] == 'F'; }

}  // namespace

// The shell reads the combination (so that what is stored is exactly what its
// key bindings and hotkeys understand); the policy of which combinations an
// operator may choose is ours.
std::optional<std::string> NormalizeAccelerator(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::string();
    auto acc = platform::shell::ParseAccelerator(text);
    if (!acc) return std::nullopt;
    bool modified = acc->ctrl || acc->alt || acc->shift || acc->super;
    if (!modified && !IsFunctionKey(acc->key)) return std::nullopt;
    return acc->ToString();
}

std::string NormalizeAcceleratorConfig(std::string_view text, const infra::logger::Logger& log) {
    if (auto normalized = NormalizeAccelerator(text)) return *normalized;
    log.Warn("快捷键配置值不受支持，已按未启用处理", {{"value", std::string(text)}});
    return {};
}

}  // namespace tellam::service
