#pragma once

#include <compare>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tellam::base {

// A distinct named text type for one stored enumeration. A value is any text
// (rows written by older versions or by hand may hold texts outside the set,
// and they must travel unchanged); `Valid` tells whether it is one of the
// type's values, compared byte for byte. A default-constructed value is the
// type's column default, the empty text where the type has none.
//
// Each type lists its values as constants `kX`, the array `kValues`, its
// `kDefault` and, where the program's texts use one, the Chinese `kNames`
// (one per value, empty where a value has none).
template <class Derived>
class TextEnum {
public:
    TextEnum() : value_(Derived::kDefault) {}
    explicit TextEnum(std::string_view text) : value_(text) {}

    const std::string& str() const { return value_; }
    std::string_view ToString() const { return value_; }
    bool empty() const { return value_.empty(); }

    // Whether the text is one of the type's values.
    bool Valid() const {
        for (auto v : Derived::kValues) {
            if (v == value_) return true;
        }
        return false;
    }

    // The value for `text` when it is one of the type's values, exactly.
    static std::optional<Derived> Parse(std::string_view text) {
        Derived d(text);
        if (!d.TextEnum::Valid()) return std::nullopt;
        return d;
    }

    // The Chinese name of the value; empty for a text outside the set.
    std::string_view Name() const requires requires { Derived::kNames; }
    {
        static_assert(Derived::kNames.size() == Derived::kValues.size());
        for (size_t i = 0; i < Derived::kValues.size(); ++i) {
            if (Derived::kValues[i] == value_) return Derived::kNames[i];
        }
        return {};
    }

    friend bool operator==(const Derived& a, const Derived& b) { return a.str() == b.str(); }
    friend bool operator==(const Derived& a, std::string_view b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const Derived& a, const Derived& b) {
        return a.str() <=> b.str();
    }

    friend void to_json(nlohmann::json& j, const Derived& v) { j = v.str(); }
    friend void from_json(const nlohmann::json& j, Derived& v) { v = Derived(j.get<std::string>()); }

private:
    std::string value_;
};

}  // namespace tellam::base
