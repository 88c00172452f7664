#include "platform/shell/page_message.h"

namespace tellam::platform::shell {

namespace {

// The key a refusal carries. A page could send it too; it then only hears
// its own text back as an error.
constexpr const char* kRefusedKey = "refused";

}  // namespace

std::size_t JsonTextDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

nlohmann::json ParsePageMessage(std::string_view text) {
    // The parser itself would cope (it keeps its own stack), but everything
    // after it recurses: refuse before a tree exists.
    if (JsonTextDepth(text) > kMaxPageMessageDepth) {
        return nlohmann::json{{kRefusedKey, std::string(kErrPageMessageTooDeep)}};
    }
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

std::optional<std::string> PageMessageRefusal(const nlohmann::json& msg) {
    if (!msg.is_object()) return std::nullopt;
    auto it = msg.find(kRefusedKey);
    if (it == msg.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace tellam::platform::shell
