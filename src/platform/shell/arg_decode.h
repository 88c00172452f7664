#pragma once

// Reading one argument of a page call into a C++ parameter type. Numbers,
// flags and texts are taken only as what they are: nlohmann-json would turn
// -3 into a huge unsigned id, 1.5 into 1 and true into 1 without a word, and
// a page's slip then reaches a method as a different, valid-looking value.
// The failure's text says in Chinese what the argument must be; the caller
// names the method and the argument.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam::platform::shell {

// An embedded U+0000 would cut the text short in every C interface it later
// reaches (printing, speech, iconv) while the database keeps all of it, so
// no argument text may hold one.
inline constexpr std::string_view kErrNulInText = "参数不能包含空字符";

// Refuses an argument holding U+0000 anywhere: in a text, in an object key,
// at any depth. Every bound call's arguments pass through it before they are
// decoded, whichever decoder the method uses.
[[nodiscard]] Status RefuseNulText(const nlohmann::json& j);

namespace arg_detail {

template <class T>
concept Optional = requires { typename T::value_type; } && std::same_as<T, std::optional<typename T::value_type>>;
template <class T>
concept List = requires { typename T::value_type; } && std::same_as<T, std::vector<typename T::value_type>>;

}  // namespace arg_detail

template <class T>
[[nodiscard]] Result<T> DecodeArg(const nlohmann::json& j) {
    if constexpr (std::same_as<T, nlohmann::json>) {
        return j;
    } else if constexpr (arg_detail::Optional<T>) {
        if (j.is_null()) return T{};
        auto inner = DecodeArg<typename T::value_type>(j);
        if (!inner) return std::unexpected(inner.error());
        return T{std::move(*inner)};
    } else if constexpr (std::same_as<T, bool>) {
        if (!j.is_boolean()) return Fail("必须是布尔值");
        return j.get<bool>();
    } else if constexpr (std::integral<T>) {
        // Only JSON whole numbers; a fraction, a flag or a numeric text is
        // not one, and a value the type cannot hold is refused, not wrapped.
        // The engines keep every integer, record ids included, in a signed
        // 64-bit column: an unsigned value beyond it names no record.
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (!std::in_range<T>(v) || !std::in_range<std::int64_t>(v)) return Fail("超出取值范围");
            return static_cast<T>(v);
        }
        if (j.is_number_integer()) {
            auto v = j.get<std::int64_t>();
            if (!std::in_range<T>(v)) return Fail("超出取值范围");
            return static_cast<T>(v);
        }
        return Fail("必须是整数");
    } else if constexpr (std::floating_point<T>) {
        if (!j.is_number()) return Fail("必须是数字");
        return j.get<T>();
    } else if constexpr (std::same_as<T, std::string>) {
        if (!j.is_string()) return Fail("必须是文本");
        TL_CHECK(RefuseNulText(j));
        return j.get_ref<const std::string&>();
    } else if constexpr (arg_detail::List<T>) {
        if (!j.is_array()) return Fail("必须是列表");
        T out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto item = DecodeArg<typename T::value_type>(j[i]);
            if (!item) return Fail(fmt::format("第 {} 项{}", i + 1, item.error().Text()));
            out.push_back(std::move(*item));
        }
        return out;
    } else {
        // A record with a from_json of its own.
        try {
            return j.get<T>();
        } catch (const nlohmann::json::exception&) {
            return Fail("格式不正确");
        }
    }
}

}  // namespace tellam::platform::shell
