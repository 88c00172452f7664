/*
 * Turns records into SQL values and JSON and back by walking the fields of the layout. Each visit
 * takes one of two ways: a CustomCodec brings its own functions, while a plain member pointer is
 * handled by the member's type, chosen at compile time. Rows are read by position and JSON by key,
 * so the order of the columns matters for rows alone.
 */
#pragma once

// How a record's fields are read from rows and JSON and written back: the
// part of RecordLayout that visits each field's member. Only a record's own
// file (model/<record>.cpp) includes this and instantiates its layout
// (`template class RecordLayout<R>;`); every other unit calls that one copy.
// Included everywhere, the visits were instantiated per record in every unit
// that used a record, which was much of what such a unit compiled.

#include "model/record_layout.h"

namespace tellam::model {

// Field i comes from column offset + i, so the SELECT must list the columns as ColumnList does. In
// a join, a record selected after the 14 columns of PointRecord is read with offset 14.
template <class R>
R RecordLayout<R>::FromRow(const platform::sql::Row& row, size_t offset) const {
    R r{};
    for (size_t i = 0; i < fields_.size(); ++i) Read(fields_[i].ref, r, row, offset + i);
    return r;
}

template <class R>
platform::sql::Value RecordLayout<R>::ValueOf(const FieldDef<R>& f, const R& r) const {
    return std::visit(
        [&](const auto& ref) -> platform::sql::Value {
            using Ref = std::decay_t<decltype(ref)>;
            // A codec handles empty values itself, as TextCodec does for enumerations;
            // f.defaultText is consulted only for plain strings below.
            if constexpr (std::is_same_v<Ref, CustomCodec<R>>) {
                return ref.toValue(r);
            } else {
                const auto& v = r.*ref;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                    if (v.empty() && f.defaultText) return *f.defaultText;
                }
                return platform::sql::Value(v);
            }
        },
        f.ref);
}

template <class R>
nlohmann::json RecordLayout<R>::ToJson(const R& r) const {
    // Starts as an object, so a layout without any JSON keys gives {} and not null.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& f : fields_) {
        if (f.json.empty()) continue;
        std::visit(
            [&](const auto& ref) {
                using Ref = std::decay_t<decltype(ref)>;
                if constexpr (std::is_same_v<Ref, CustomCodec<R>>) {
                    j[f.json] = ref.to_json(r);
                } else {
                    const auto& v = r.*ref;
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, TimePoint>) {
                        j[f.json] = detail::TimeJson(v);
                    } else if constexpr (std::is_same_v<V, std::optional<TimePoint>>) {
                        // An empty optional still gets its key, with null as the value, which
                        // FromJson reads back as empty.
                        j[f.json] = v ? detail::TimeJson(*v) : nlohmann::json(nullptr);
                    } else if constexpr (detail::kIsOptional<V>) {
                        j[f.json] = v ? nlohmann::json(*v) : nlohmann::json(nullptr);
                    } else {
                        j[f.json] = v;
                    }
                }
            },
            f.ref);
    }
    return j;
}

template <class R>
void RecordLayout<R>::FromJson(const nlohmann::json& j, R& r) const {
    if (!j.is_object()) return;
    for (const auto& f : fields_) {
        if (f.json.empty()) continue;
        auto it = j.find(f.json);
        // An absent key is not the same as null: it leaves even an optional field untouched.
        if (it == j.end()) continue;
        std::visit([&](const auto& ref) { ReadJson(ref, *it, r); }, f.ref);
    }
}

template <class R>
void RecordLayout<R>::Read(const MemberRef<R>& ref, R& r, const platform::sql::Row& row, size_t i) {
    std::visit(
        [&](const auto& m) {
            using Ref = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<Ref, CustomCodec<R>>) {
                m.fromValue(r, row[i]);
            } else {
                using V = std::decay_t<decltype(r.*m)>;
                // The member's own type selects the conversion, so an optional member is requested
                // from the row as an optional.
                r.*m = row.template Get<V>(i);
            }
        },
        ref);
}

// Each branch checks the kind of the JSON value before get, which would otherwise throw or convert
// silently.
template <class R>
template <class Ref>
void RecordLayout<R>::ReadJson(const Ref& ref, const nlohmann::json& v, R& r) {
    if constexpr (std::is_same_v<Ref, CustomCodec<R>>) {
        ref.from_json(r, v);
    } else {
        using V = std::decay_t<decltype(r.*ref)>;
        if constexpr (std::is_same_v<V, TimePoint>) {
            // The result can be ignored, since a failed parse leaves the field as it was.
            detail::JsonTime(v, r.*ref);
        } else if constexpr (std::is_same_v<V, std::optional<TimePoint>>) {
            // Parsed into a local first, so unreadable text neither clears the field nor sets it;
            // only null clears it.
            TimePoint t;
            if (v.is_null())
                r.*ref = std::nullopt;
            else if (detail::JsonTime(v, t))
                r.*ref = t;
        } else if constexpr (detail::kIsOptional<V>) {
            using E = typename V::value_type;
            if (v.is_null())
                r.*ref = std::nullopt;
            else if (v.is_number_integer())
                r.*ref = v.template get<E>();
        } else if constexpr (std::is_same_v<V, bool>) {
            // Numbers do not count as booleans: 1 leaves the field unchanged.
            if (v.is_boolean()) r.*ref = v.template get<bool>();
        } else if constexpr (std::is_same_v<V, std::string>) {
            if (v.is_string()) r.*ref = v.template get<std::string>();
        } else {
            // Whole numbers only: 5 is taken, while 5.0 and "5" are ignored.
            if (v.is_number_integer()) r.*ref = v.template get<V>();
        }
    }
}

}  // namespace tellam::model
