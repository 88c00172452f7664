#pragma once

#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/time_text.h"

// Included at the end of schema.h, whose declarations it needs; include
// schema.h, not this file.
//
// The JSON a page receives for a record that declares its fields (see
// schema.h): the same keys the record is decoded from (decode.h), so a
// response and a request of one record kind always agree. An empty optional
// is null and an empty list an empty array, never null; an enumeration is its
// text and a point in time its RFC 3339 text.
namespace tellam::infra::validator {

template <class T>
nlohmann::json Encode(const T& v);

namespace detail {

template <class R, class B>
void PutField(nlohmann::json& j, const R& r, const EmbedSpec<B>&) {
    j.update(Encode(static_cast<const B&>(r)));
}

template <class R, class B, class M>
void PutField(nlohmann::json& j, const R& r, const FieldSpec<B, M>& f) {
    if (f.key == "-") return;
    const M& value = static_cast<const B&>(r).*f.member;
    if constexpr (Optional<M>) {
        if (f.omitWhenEmpty && !value) return;
    }
    j[JsonKey(f.name, f.key)] = Encode(value);
}

}  // namespace detail

template <class T>
nlohmann::json Encode(const T& v) {
    if constexpr (Optional<T>) {
        return v ? Encode(*v) : nlohmann::json(nullptr);
    } else if constexpr (List<T>) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& e : v) a.push_back(Encode(e));
        return a;
    } else if constexpr (Described<T>) {
        nlohmann::json j = nlohmann::json::object();
        std::apply([&](const auto&... f) { (detail::PutField(j, v, f), ...); }, kSchema<T>.fields);
        return j;
    } else if constexpr (EnumText<T>) {
        return v.str();
    } else if constexpr (TimePoint<T>) {
        return base::FormatTimeText(v);
    } else {
        return nlohmann::json(v);
    }
}

}  // namespace tellam::infra::validator

// Every described record converts to JSON through its declaration, wherever
// it is converted (an answer, an event payload, a nested record), so no
// record writes a to_json of its own. Reading goes through Decode, which
// reports a bad field by its path, so there is no from_json here.
template <tellam::infra::validator::Described T>
struct nlohmann::adl_serializer<T, void> {
    static void to_json(nlohmann::json& j, const T& v) { j = tellam::infra::validator::Encode(v); }
};
