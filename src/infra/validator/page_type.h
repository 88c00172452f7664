#pragma once

// What the pages' TypeScript types need to know of a value's type, laid down
// by the compiler as data, once per type: the writer (typescript.h) walks it
// at run time. A unit that names a bound method's argument and answer
// (controller/binding.h) therefore instantiates no writer code, and the
// program, which never writes the types, carries none of it; only the
// build's type generator links the writer.

#include <array>
#include <cstddef>
#include <string_view>
#include <typeinfo>

#include "infra/validator/schema.h"

namespace tellam::infra::validator {

enum class PageTypeKind { Void, Text, Number, Boolean, Enum, Record, Optional, List, Named, Unknown };

struct PageType;

// One field of a record as the pages see it; an embedded record's fields
// stand among the record's own, where it is embedded.
struct PageField {
    std::string_view name{};
    std::string_view key{};      // as declared: "-" is never sent
    bool required = false;       // "required" before any "dive"
    bool omitWhenEmpty = false;  // an optional left out of the JSON when empty
    const PageType& (*type)() = nullptr;
};

struct PageType {
    PageTypeKind kind = PageTypeKind::Unknown;
    const std::type_info* cxx = nullptr;     // the C++ type (none for Void)
    std::string_view name{};                 // a record's declared name; a Named type's page type
    const PageType& (*element)() = nullptr;  // what an Optional holds, a List's element
    const PageField* fields = nullptr;       // a Record's
    std::size_t fieldCount = 0;
    const std::string_view* values = nullptr;  // an Enum's
    std::size_t valueCount = 0;
};

// A bound method's answer when it answers nothing.
inline constexpr PageType kVoidPageType{.kind = PageTypeKind::Void};

template <class T>
const PageType& PageTypeOf();

namespace page_type_detail {

template <class R>
constexpr std::size_t FieldCount();

template <class B>
constexpr std::size_t CountOf(const EmbedSpec<B>&) {
    return FieldCount<B>();
}

template <class B, class M>
constexpr std::size_t CountOf(const FieldSpec<B, M>&) {
    return 1;
}

template <class R>
constexpr std::size_t FieldCount() {
    return kSchema<R>.fields.Apply([](const auto&... f) { return (std::size_t{0} + ... + CountOf(f)); });
}

template <class R>
constexpr std::array<PageField, FieldCount<R>()> MakeFields();

template <class B>
constexpr void Put(PageField* out, std::size_t& at, const EmbedSpec<B>&) {
    for (const PageField& f : MakeFields<B>()) out[at++] = f;
}

template <class B, class M>
constexpr void Put(PageField* out, std::size_t& at, const FieldSpec<B, M>& f) {
    bool required = false;
    for (const Rule& r : f.rules) {
        if (r.kind == RuleKind::Dive) break;
        if (r.kind == RuleKind::Required) required = true;
    }
    out[at++] = PageField{.name = f.name,
                          .key = f.key,
                          .required = required,
                          .omitWhenEmpty = f.omitWhenEmpty,
                          .type = &PageTypeOf<M>};
}

template <class R>
constexpr std::array<PageField, FieldCount<R>()> MakeFields() {
    std::array<PageField, FieldCount<R>()> out{};
    std::size_t at = 0;
    kSchema<R>.fields.Apply([&](const auto&... f) { (Put(out.data(), at, f), ...); });
    return out;
}

template <class R>
inline constexpr auto kFields = MakeFields<R>();

template <class T>
constexpr PageType Make() {
    if constexpr (Optional<T>) {
        return {.kind = PageTypeKind::Optional,
                .cxx = &typeid(T),
                .element = &PageTypeOf<typename T::value_type>};
    } else if constexpr (List<T>) {
        return {
            .kind = PageTypeKind::List, .cxx = &typeid(T), .element = &PageTypeOf<typename T::value_type>};
    } else if constexpr (Text<T> || TimePoint<T>) {
        return {.kind = PageTypeKind::Text, .cxx = &typeid(T)};
    } else if constexpr (Integer<T>) {
        return {.kind = PageTypeKind::Number, .cxx = &typeid(T)};
    } else if constexpr (Flag<T>) {
        return {.kind = PageTypeKind::Boolean, .cxx = &typeid(T)};
    } else if constexpr (EnumText<T>) {
        return {.kind = PageTypeKind::Enum,
                .cxx = &typeid(T),
                .values = T::kValues.data(),
                .valueCount = T::kValues.size()};
    } else if constexpr (Described<T>) {
        return {.kind = PageTypeKind::Record,
                .cxx = &typeid(T),
                .name = kSchema<T>.name,
                .fields = kFields<T>.data(),
                .fieldCount = kFields<T>.size()};
    } else if constexpr (requires { T::kPageType; }) {
        // A type with a JSON reader of its own says how the pages write it.
        return {.kind = PageTypeKind::Named, .cxx = &typeid(T), .name = T::kPageType};
    } else {
        return {.kind = PageTypeKind::Unknown, .cxx = &typeid(T)};
    }
}

}  // namespace page_type_detail

// The pages' view of `T`, one constant per type.
template <class T>
inline constexpr PageType kPageTypeOf = page_type_detail::Make<T>();

// Reached through a function from a field, so that a record may contain
// itself (a list of its own kind) without a constant that needs itself.
template <class T>
const PageType& PageTypeOf() {
    return kPageTypeOf<T>;
}

}  // namespace tellam::infra::validator
