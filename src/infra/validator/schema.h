#pragma once

// Declaring a request record's fields once: their JSON keys, their rules and
// their Chinese labels. The same declaration drives decoding from the page's
// JSON, validation and the translation of field paths to JSON paths.
//
//   struct AdminLoginRequest {
//       std::string Username;
//       std::string Password;
//
//       static constexpr auto Schema() {
//           using R = AdminLoginRequest;
//           return validator::Record<R>("AdminLoginRequest",
//               validator::Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
//               validator::Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"));
//       }
//   };
//
// Answers declare their fields the same way (without rules); their JSON form
// comes from the declaration (encode.h), and so do the pages' types.
//
// Supported field types: std::string, whole numbers, bool, named text
// enumerations (EnumText), records that declare a Schema, std::optional and
// std::vector of these, points in time (answers only carry them, as RFC 3339
// text), and (without rules) any type nlohmann::json can read. Rules are
// checked against the field's type when the declaration is compiled. On an
// enumeration, "oneof" takes no values: they are the type's own; a text field
// takes no "oneof" (declare it an enumeration); a number lists its values
// ("oneof=58 80").

#include <array>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "infra/validator/rule.h"

namespace tellam::infra::validator {

template <class T>
concept Described = requires { T::Schema(); };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
concept Optional = IsOptional<T>::value;
template <class T>
concept List = IsVector<T>::value;
template <class T>
concept Text = std::same_as<T, std::string>;
template <class T>
concept Flag = std::same_as<T, bool>;
template <class T>
concept TimePoint = std::same_as<T, std::chrono::system_clock::time_point>;
// A named text type with a fixed set of values (base::TextEnum): its
// text is `str()`, its values the array `T::kValues`.
template <class T>
concept EnumText = requires(const T& v) {
    { v.str() } -> std::same_as<const std::string&>;
    { T::kValues.size() } -> std::convertible_to<std::size_t>;
    { T::kValues[0] } -> std::convertible_to<std::string_view>;
} && std::constructible_from<T, std::string_view>;
template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                  !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                  !std::same_as<T, wchar_t>;
// A field type that only nlohmann::json knows how to read; it takes no rules.
template <class T>
concept JsonReadable = requires(const nlohmann::json& j, T& v) { j.get_to(v); };

// The value a rule looks at: the contents of an optional.
template <class T>
struct Unwrap {
    using type = T;
};
template <class T>
struct Unwrap<std::optional<T>> {
    using type = T;
};
template <class T>
using Unwrapped = typename Unwrap<T>::type;

template <class T>
concept FieldType = Text<T> || Flag<T> || Integer<T> || EnumText<T> || TimePoint<T> || Described<T> ||
                    (Optional<T> && !Optional<Unwrapped<T>>) || List<T> || JsonReadable<T>;

namespace detail {

template <EnumText E>
consteval std::size_t JoinedLength() {
    std::size_t n = 0;
    for (std::string_view v : E::kValues) n += v.size() + 1;
    return n == 0 ? 0 : n - 1;
}

template <EnumText E>
consteval std::array<char, JoinedLength<E>() + 1> JoinValues() {
    std::array<char, JoinedLength<E>() + 1> out{};
    std::size_t at = 0;
    for (std::string_view v : E::kValues) {
        if (at != 0) out[at++] = ' ';
        for (char c : v) out[at++] = c;
    }
    return out;
}

template <EnumText E>
inline constexpr auto kJoinedValues = JoinValues<E>();

}  // namespace detail

// An enumeration's values as a "oneof" parameter is written: "manager cashier".
template <EnumText E>
inline constexpr std::string_view kEnumValues{detail::kJoinedValues<E>.data(), detail::JoinedLength<E>()};

namespace detail {

// Checks at compile time that each rule means something for the type it
// applies to; rules after "dive" apply to the list's elements.
template <class T>
consteval void CheckRulesFor(const Rule* it, const Rule* end) {
    using V = Unwrapped<T>;
    constexpr bool plain = Text<V> || EnumText<V> || Integer<V> || Flag<V> || List<V>;
    for (; it != end; ++it) {
        switch (it->kind) {
            case RuleKind::Dive:
                if constexpr (List<V>) {
                    CheckRulesFor<typename V::value_type>(it + 1, end);
                } else {
                    invalid_validation_rule("dive applies to a list");
                }
                return;
            case RuleKind::Required:
            case RuleKind::OmitEmpty:
                if constexpr (List<T>) {
                    if (it->kind == RuleKind::Required)
                        invalid_validation_rule(
                            "required on a list: declare it std::optional<std::vector<...>> so that an empty list "
                            "counts as sent");
                } else if constexpr (Described<T>) {
                    invalid_validation_rule("a record is always present: declare it std::optional to require it");
                } else if constexpr (!Optional<T> && !plain) {
                    invalid_validation_rule("this type takes no rules");
                }
                break;
            case RuleKind::Min:
            case RuleKind::Max:
                if constexpr (!(Text<V> || Integer<V> || List<V>)) {
                    invalid_validation_rule("min and max apply to texts, numbers and lists");
                } else if constexpr (!Integer<V>) {
                    if (it->number < 0) invalid_validation_rule("a length cannot be negative");
                } else if constexpr (std::is_unsigned_v<V>) {
                    if (it->number < 0) invalid_validation_rule("an unsigned field cannot be negative");
                }
                break;
            case RuleKind::OneOf:
                // A text's values are an enumeration's, declared once in the
                // model, so that the pages' types and every check read the
                // same list: a text field takes no list of its own.
                if constexpr (EnumText<V>) {
                    if (!it->param.empty())
                        invalid_validation_rule("oneof on an enumeration takes the type's own values: write it bare");
                } else if constexpr (Text<V>) {
                    invalid_validation_rule("oneof on a text: declare the field a TextEnum and write oneof bare");
                } else if constexpr (Integer<V>) {
                    if (it->param.find_first_not_of(' ') == std::string_view::npos)
                        invalid_validation_rule("oneof on a number needs at least one value");
                    std::string_view rest = it->param;
                    while (!rest.empty()) {
                        std::size_t sp = rest.find(' ');
                        std::string_view one = rest.substr(0, sp);
                        if (!one.empty()) ParseInteger(one);
                        rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp + 1);
                    }
                } else {
                    invalid_validation_rule("oneof applies to enumerations and numbers");
                }
                break;
            case RuleKind::Datetime:
            case RuleKind::Alphanum:
            case RuleKind::Email:
                if constexpr (!Text<V>) invalid_validation_rule("this rule applies to texts");
                break;
            case RuleKind::Unique:
                if constexpr (List<V>) {
                    if constexpr (!std::totally_ordered<typename V::value_type>)
                        invalid_validation_rule("unique needs elements that can be compared");
                } else {
                    invalid_validation_rule("unique applies to a list");
                }
                break;
            case RuleKind::Phone:
                // Allowed on any type: a value that is not a text never passes.
                break;
        }
    }
}

// A bare "oneof" on an enumeration (or, after "dive", on a list of them)
// gets the type's values as its parameter, so the message lists them.
template <class T>
consteval void FillEnumValues(Rule* it, Rule* end) {
    using V = Unwrapped<T>;
    for (; it != end; ++it) {
        if (it->kind == RuleKind::Dive) {
            if constexpr (List<V>) FillEnumValues<typename V::value_type>(it + 1, end);
            return;
        }
        if constexpr (EnumText<V>) {
            if (it->kind == RuleKind::OneOf) it->param = kEnumValues<V>;
        }
    }
}

consteval void CheckKey(std::string_view key) {
    if (key.find(',') != std::string_view::npos) invalid_validation_rule("a JSON key cannot contain a comma");
}

}  // namespace detail

// One declared field. `B` is the record that declares the member (a base of the
// described record when the member is inherited).
template <class B, class M>
struct FieldSpec {
    std::string_view name;   // the record field's own name, used in field paths
    M B::*member;
    std::string_view key;    // the JSON key; empty or "-": the name in lower case
    RuleList rules;
    std::string_view label;  // the Chinese display label
    bool omitWhenEmpty = false;  // an empty optional is left out of the JSON, not null

    constexpr std::string_view DisplayName() const { return label.empty() ? name : label; }
};

// A base record whose fields stand at the top level of the JSON object, as
// if they were the described record's own.
template <class B>
struct EmbedSpec {
    std::string_view name;
};

// `jsonName`: a field's declared JSON key, else (none, or "-") its own name
// in lower case.
std::string JsonKey(std::string_view name, std::string_view key);

// A record's fields, one base per field. Every unit that includes a record's
// header builds its schema, and std::tuple built a chain of bases per field,
// each with its constructors and their constraints: for the ~400 records that
// was most of what an including unit instantiated.
template <std::size_t I, class F>
struct FieldSlot {
    F spec;
};

template <class Indices, class... F>
struct FieldList;

template <std::size_t... I, class... F>
struct FieldList<std::index_sequence<I...>, F...> : FieldSlot<I, F>... {
    // Calls `fn` with every field's spec, in the order they are declared.
    template <class Fn>
    constexpr decltype(auto) Apply(Fn&& fn) const {
        return std::forward<Fn>(fn)(static_cast<const FieldSlot<I, F>&>(*this).spec...);
    }

    // What the field declared N-th was declared with.
    template <std::size_t N>
    constexpr const auto& Get() const {
        return SpecAt<N>(*this);
    }

private:
    template <std::size_t N, class G>
    static constexpr const G& SpecAt(const FieldSlot<N, G>& slot) {
        return slot.spec;
    }
};

template <class R, class... F>
struct RecordSpec {
    std::string_view name;  // the record's type name, the first segment of its field paths
    FieldList<std::index_sequence_for<F...>, F...> fields;
};

template <class B, class M>
    requires FieldType<M>
consteval FieldSpec<B, M> Field(std::string_view name, M B::*member, std::string_view key,
                                std::string_view rules = {}, std::string_view label = {}) {
    detail::CheckKey(key);
    RuleList parsed = ParseRules(rules);
    detail::CheckRulesFor<M>(parsed.begin(), parsed.end());
    detail::FillEnumValues<M>(parsed.items.data(), parsed.items.data() + parsed.size);
    return FieldSpec<B, M>{name, member, key, parsed, label};
}

// An answer's optional field that is left out of the JSON when empty rather
// than sent as null: for a key whose mere presence tells the page something.
// The pages' type marks it as a property that may be missing.
template <class B, class M>
    requires Optional<M> && FieldType<M>
consteval FieldSpec<B, M> FieldOmittedWhenEmpty(std::string_view name, M B::*member, std::string_view key) {
    FieldSpec<B, M> f = Field(name, member, key);
    f.omitWhenEmpty = true;
    return f;
}

template <Described B>
consteval EmbedSpec<B> Embed(std::string_view name) {
    return EmbedSpec<B>{name};
}

template <class R, class... F>
constexpr RecordSpec<R, F...> Record(std::string_view name, F... fields) {
    return RecordSpec<R, F...>{name, {{fields}...}};
}

// The declaration of a described record, evaluated once at compile time.
template <Described T>
inline constexpr auto kSchema = T::Schema();

template <class F>
struct IsEmbed : std::false_type {};
template <class B>
struct IsEmbed<EmbedSpec<B>> : std::true_type {};

}  // namespace tellam::infra::validator

// A record that declares a Schema converts to JSON through it: the encoder
// comes with the declaration, so no record can be converted without it.
#include "infra/validator/encode.h"  // IWYU pragma: export
