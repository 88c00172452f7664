/*
 * A single pass over the text measures nesting with a few counters and no recursion, and
 * ParsePageMessage runs it before the JSON library sees the message.
 */
#include "platform/shell/page_message.h"

namespace tellam::platform::shell {

std::size_t JsonTextDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // The character after a backslash is skipped, so in "a\"[" the inner quote does not
            // close the string and the bracket stays uncounted.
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
                // A stray closing bracket must not wrap the unsigned counter round to a huge
                // depth.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

PageMessage ParsePageMessage(std::string_view text) {
    // The parser itself would cope (it keeps its own stack), but everything
    // after it recurses: refuse before a tree exists.
    if (JsonTextDepth(text) > kMaxPageMessageDepth) return std::unexpected(std::string(kErrPageMessageTooDeep));
    // The final false turns off exceptions, so malformed text comes back as a discarded value.
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace tellam::platform::shell
