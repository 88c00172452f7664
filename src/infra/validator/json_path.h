#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::infra::validator {

struct RecordInfo;

// What the JSON path translation needs to know of one declared field.
struct FieldInfo {
    std::string_view name;
    std::string_view key;
    bool embedded = false;
    // The record reached through the field's type (following optionals and
    // lists), or null when the field holds no record.
    const RecordInfo* (*record)() = nullptr;
};

struct RecordInfo {
    std::string_view name;
    std::vector<FieldInfo> fields;
};

template <Described T>
const RecordInfo& InfoOf();

// `structType`: the described record behind a type, or null.
template <class T>
const RecordInfo* StructType() {
    if constexpr (Optional<T>) {
        return StructType<typename T::value_type>();
    } else if constexpr (List<T>) {
        return StructType<typename T::value_type>();
    } else if constexpr (Described<T>) {
        return &InfoOf<T>();
    } else {
        return nullptr;
    }
}

namespace detail {
template <class B>
FieldInfo MakeFieldInfo(const EmbedSpec<B>& f) {
    return FieldInfo{f.name, {}, true, &StructType<B>};
}

template <class B, class M>
FieldInfo MakeFieldInfo(const FieldSpec<B, M>& f) {
    return FieldInfo{f.name, f.key, false, &StructType<M>};
}
}  // namespace detail

template <Described T>
const RecordInfo& InfoOf() {
    static const RecordInfo info = [] {
        RecordInfo r{kSchema<T>.name, {}};
        kSchema<T>.fields.Apply(
            [&](const auto&... f) { (r.fields.push_back(detail::MakeFieldInfo(f)), ...); });
        return r;
    }();
    return info;
}

// `cutIndexSuffix`: "Items[0]" → {"Items", "[0]"}; no "[" → {segment, ""}.
std::pair<std::string_view, std::string_view> CutIndexSuffix(std::string_view segment);

// `hasJSONName`: whether the field declares a JSON key of its own.
bool HasJsonName(const FieldInfo& field);

// `jsonName`: the declared JSON key, else the field's own name in lower case.
std::string JsonName(const FieldInfo& field);

// `jsonFieldPath`: "BillCheckoutRequest.Items[0].ItemID" → "items[0].itemId".
// A segment that names no field stays as it is, and so does every later one.
std::string JsonFieldPath(const RecordInfo& record, std::string_view path);

template <Described T>
std::string JsonFieldPath(std::string_view path) {
    return JsonFieldPath(InfoOf<T>(), path);
}

}  // namespace tellam::infra::validator
