#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tellam::platform::shell {

// How deeply a page message may nest arrays and objects, the message object
// itself counting as the first level. Real messages stay below ten; the
// JSON library copies, compares and prints trees recursively, so a message
// nested tens of thousands deep would run a thread out of stack.
inline constexpr std::size_t kMaxPageMessageDepth = 64;

inline constexpr std::string_view kErrPageMessageTooDeep = "消息嵌套层数过多";

// Reads the text of one page message, as both backends receive it. Text that
// is not JSON gives a discarded value. A message nested deeper than
// kMaxPageMessageDepth is not parsed at all: the result is a refusal, an
// object that App::HandlePageMessage answers with an error naming the
// reason, so the page hears why instead of a bare "bad message".
[[nodiscard]] nlohmann::json ParsePageMessage(std::string_view text);

// The reason of a refusal made by ParsePageMessage; nothing for any other message.
[[nodiscard]] std::optional<std::string> PageMessageRefusal(const nlohmann::json& msg);

// The nesting depth of JSON text, measured without parsing it (brackets
// inside strings do not count); 0 for a scalar.
[[nodiscard]] std::size_t JsonTextDepth(std::string_view text);

}  // namespace tellam::platform::shell
