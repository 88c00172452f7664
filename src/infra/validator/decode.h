#pragma once

// Reading a described request record from the JSON the page sent. Keys the
// record does not declare are ignored; a missing key or a null leaves the
// field as it is (an optional becomes empty); a value of the wrong type fails
// the whole request, naming the field by its JSON path.

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/time_text.h"
#include "infra/validator/json_path.h"
#include "infra/validator/schema.h"

namespace tellam::infra::validator {

// Every decoding failure carries this error as its cause, so a caller can
// tell an undecodable request from any other failure.
inline const Error ErrBadRequest = Error::New("请求参数格式不正确");

// How a declared JSON key finds its value: exactly as declared, or in any
// letter case (for clients that send "UserName" for "username"); an exact
// match wins over one in another case.
enum class KeyMatch { Exact, AnyCase };

namespace detail {

// "请求参数格式不正确：字段 items[1].itemId 必须是整数"
Error DecodeFailure(std::string_view where, std::string_view what);
std::string Child(std::string_view where, std::string_view key);
std::string Element(std::string_view where, std::size_t index);
bool SameIgnoringCase(std::string_view a, std::string_view b);

template <class T>
[[nodiscard]] Status DecodeValue(const nlohmann::json& j, T& out, const std::string& where, KeyMatch match);

template <class R>
[[nodiscard]] Status DecodeFields(const nlohmann::json& object, R& out, const std::string& where, KeyMatch match);

template <class B, class R>
[[nodiscard]] Status DecodeOne(const nlohmann::json& object, R& out, const EmbedSpec<B>&, const std::string& where,
                               KeyMatch match) {
    return DecodeFields(object, static_cast<B&>(out), where, match);
}

template <class B, class M, class R>
[[nodiscard]] Status DecodeOne(const nlohmann::json& object, R& out, const FieldSpec<B, M>& f,
                               const std::string& where, KeyMatch match) {
    if (f.key == "-") return Ok();
    nlohmann::json::const_iterator found = object.end();
    if (!f.key.empty()) {
        found = object.find(f.key);
        if (found == object.end() && match == KeyMatch::AnyCase) {
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (SameIgnoringCase(it.key(), f.key)) {
                    found = it;
                    break;
                }
            }
        }
    } else {
        // A field without a key of its own is sent under its own name, in
        // whatever letter case the page chose.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (SameIgnoringCase(it.key(), f.name)) {
                found = it;
                break;
            }
        }
    }
    if (found == object.end()) return Ok();
    FieldInfo info{f.name, f.key};
    return DecodeValue(*found, static_cast<B&>(out).*f.member, Child(where, JsonName(info)), match);
}

template <class R>
Status DecodeFields(const nlohmann::json& object, R& out, const std::string& where, KeyMatch match) {
    Status status = Ok();
    kSchema<R>.fields.Apply([&](const auto&... f) {
        // Stops at the first failure: `&&` does not evaluate the rest.
        (void)((status = DecodeOne(object, out, f, where, match), status.has_value()) && ...);
    });
    return status;
}

template <class T>
Status DecodeValue(const nlohmann::json& j, T& out, const std::string& where, KeyMatch match) {
    if constexpr (Optional<T>) {
        if (j.is_null()) {
            out.reset();
            return Ok();
        }
        return DecodeValue(j, out.emplace(), where, match);
    } else {
        if (j.is_null()) return Ok();
        if constexpr (Text<T>) {
            if (!j.is_string()) return Fail(DecodeFailure(where, "必须是文本"));
            out = j.get_ref<const std::string&>();
        } else if constexpr (EnumText<T>) {
            // Any text decodes; whether it is one of the values is the rules' business.
            if (!j.is_string()) return Fail(DecodeFailure(where, "必须是文本"));
            out = T(std::string_view(j.get_ref<const std::string&>()));
        } else if constexpr (TimePoint<T>) {
            if (!j.is_string()) return Fail(DecodeFailure(where, "必须是时间文本"));
            auto t = base::ParseTimeText(j.get_ref<const std::string&>());
            if (!t) return Fail(DecodeFailure(where, "必须是时间文本"));
            out = *t;
        } else if constexpr (Flag<T>) {
            if (!j.is_boolean()) return Fail(DecodeFailure(where, "必须是布尔值"));
            out = j.get<bool>();
        } else if constexpr (Integer<T>) {
            // The engines keep every integer, record ids included, in a
            // signed 64-bit column: an unsigned value beyond it names no record.
            if (j.is_number_unsigned()) {
                auto v = j.get<std::uint64_t>();
                if (!std::in_range<T>(v) || !std::in_range<std::int64_t>(v))
                    return Fail(DecodeFailure(where, "超出取值范围"));
                out = static_cast<T>(v);
            } else if (j.is_number_integer()) {
                auto v = j.get<std::int64_t>();
                if (!std::in_range<T>(v)) return Fail(DecodeFailure(where, "超出取值范围"));
                out = static_cast<T>(v);
            } else {
                return Fail(DecodeFailure(where, "必须是整数"));
            }
        } else if constexpr (List<T>) {
            if (!j.is_array()) return Fail(DecodeFailure(where, "必须是列表"));
            T list(j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                TL_CHECK(DecodeValue(j[i], list[i], Element(where, i), match));
            }
            out = std::move(list);
        } else if constexpr (Described<T>) {
            if (!j.is_object()) return Fail(DecodeFailure(where, "必须是对象"));
            return DecodeFields(j, out, where, match);
        } else {
            try {
                j.get_to(out);
            } catch (const nlohmann::json::exception&) {
                return Fail(DecodeFailure(where, "格式不正确"));
            }
        }
        return Ok();
    }
}

}  // namespace detail

// Reads a request record from the page's JSON; the request must be an object.
template <Described T>
[[nodiscard]] Result<T> Decode(const nlohmann::json& j, KeyMatch match = KeyMatch::Exact) {
    if (!j.is_object()) return Fail(detail::DecodeFailure({}, "请求必须是一个对象"));
    T out{};
    TL_CHECK(detail::DecodeFields(j, out, std::string{}, match));
    return out;
}

}  // namespace tellam::infra::validator
