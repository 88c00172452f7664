#pragma once

#include <cstddef>
#include <expected>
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

// One page message as the backends hand it on: the parsed message, or the
// reason it was refused unparsed, which App::HandlePageMessage answers as an
// error so the page hears why instead of a bare "bad message". The reason
// travels beside the message, never inside it, so no key a page sends can
// pass for a refusal.
using PageMessage = std::expected<nlohmann::json, std::string>;

// What the page hears back, a method's answer inside it: its keys in the
// order they were written (a record's in the order it declares its fields),
// as a page reads a record's keys in the order the record lists them.
using AnswerJson = nlohmann::ordered_json;

// Reads the text of one page message, as both backends receive it. Text that
// is not JSON gives a discarded value. A message nested deeper than
// kMaxPageMessageDepth is not parsed at all: it is refused.
[[nodiscard]] PageMessage ParsePageMessage(std::string_view text);

// The nesting depth of JSON text, measured without parsing it (brackets
// inside strings do not count); 0 for a scalar.
[[nodiscard]] std::size_t JsonTextDepth(std::string_view text);

}  // namespace tellam::platform::shell
