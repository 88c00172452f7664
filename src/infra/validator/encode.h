#pragma once

#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/time_text.h"

// Included at the end of schema.h, whose declarations it needs; include
// schema.h, not this file.
//
// The JSON a page receives for a record that declares its fields (see
// schema.h): the same keys the record is decoded from (decode.h), so a
// response and a request of one record kind always agree. The keys stand in
// the order the record declares them (an embedded record's where it is
// embedded), so the encoding is an ordered_json; converted to a plain
// nlohmann::json it is sorted by key. An empty optional is null and an empty
// list an empty array, never null; an enumeration is its text and a point in
// time its RFC 3339 text.
namespace tellam::infra::validator {

template <class T>
nlohmann::ordered_json Encode(const T& v);

namespace detail {

template <class R, class B>
void PutField(nlohmann::ordered_json& j, const R& r, const EmbedSpec<B>&) {
    j.update(Encode(static_cast<const B&>(r)));
}

template <class R, class B, class M>
void PutField(nlohmann::ordered_json& j, const R& r, const FieldSpec<B, M>& f) {
    if (f.key == "-") return;
    const M& value = static_cast<const B&>(r).*f.member;
    if constexpr (Optional<M>) {
        if (f.omitWhenEmpty && !value) return;
    }
    j[JsonKey(f.name, f.key)] = Encode(value);
}

}  // namespace detail

template <class T>
nlohmann::ordered_json Encode(const T& v) {
    if constexpr (Optional<T>) {
        return v ? Encode(*v) : nlohmann::ordered_json(nullptr);
    } else if constexpr (List<T>) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        a.get_ref<nlohmann::ordered_json::array_t&>().reserve(v.size());
        for (const auto& e : v) a.push_back(Encode(e));
        return a;
    } else if constexpr (Described<T>) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        kSchema<T>.fields.Apply([&](const auto&... f) { (detail::PutField(j, v, f), ...); });
        return j;
    } else if constexpr (EnumText<T>) {
        return v.str();
    } else if constexpr (TimePoint<T>) {
        return base::FormatTimeText(v);
    } else if constexpr (Text<T> || Flag<T> || Integer<T> || std::is_floating_point_v<T>) {
        return nlohmann::ordered_json(v);
    } else {
        // A type with a to_json of its own writes a plain nlohmann::json.
        return nlohmann::ordered_json(nlohmann::json(v));
    }
}

}  // namespace tellam::infra::validator

// Every described record converts to JSON through its declaration, wherever
// it is converted (an answer, an event payload, a nested record), so no
// record writes a to_json of its own. Reading goes through Decode, which
// reports a bad field by its path, so there is no from_json here.
template <tellam::infra::validator::Described T>
struct nlohmann::adl_serializer<T, void> {
    template <class Json>
    static void to_json(Json& j, const T& v) {
        j = tellam::infra::validator::Encode(v);
    }
};
