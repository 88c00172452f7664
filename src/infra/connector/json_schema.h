#pragma once

// The JSON Schemas (draft 2020-12) of the tools' inputs and outputs, written
// from the same record declarations (validator/schema.h) that decode the
// arguments and encode the answers, and a validator of ours for the schemas
// written here.
//
// A record is an object with one property per declared field, named by its
// JSON key and described by the field's label; it allows no other property.
// A property is required unless it may be left out: a field with the rule
// "omitempty", or one declared with FieldOmittedWhenEmpty. An unsigned
// number has minimum 0; an optional is a type union with "null"; a list is
// an array of its element; an enumeration lists its values.

#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "infra/validator/schema.h"

namespace tellam::infra::connector {

namespace schema_detail {

namespace v = validator;

nlohmann::ordered_json Nullable(nlohmann::ordered_json s);
nlohmann::ordered_json ObjectSchema(nlohmann::ordered_json properties, nlohmann::ordered_json required);

template <class T>
nlohmann::ordered_json TypeSchema();

template <class R>
void AddFields(nlohmann::ordered_json& props, nlohmann::ordered_json& required);

template <class B>
void AddField(const v::EmbedSpec<B>&, nlohmann::ordered_json& props, nlohmann::ordered_json& required) {
    AddFields<B>(props, required);
}

template <class B, class M>
void AddField(const v::FieldSpec<B, M>& f, nlohmann::ordered_json& props, nlohmann::ordered_json& required) {
    if (f.key == "-") return;
    const std::string key = v::JsonKey(f.name, f.key);
    nlohmann::ordered_json s = TypeSchema<M>();
    if (!f.label.empty()) s["description"] = std::string(f.label);
    props[key] = std::move(s);
    bool omitted = f.omitWhenEmpty;
    for (const v::Rule& r : f.rules) {
        if (r.kind == v::RuleKind::Dive) break;
        if (r.kind == v::RuleKind::OmitEmpty) omitted = true;
    }
    if (!omitted) required.push_back(key);
}

template <class R>
void AddFields(nlohmann::ordered_json& props, nlohmann::ordered_json& required) {
    v::kSchema<R>.fields.Apply([&](const auto&... f) { (AddField(f, props, required), ...); });
}

template <class T>
nlohmann::ordered_json TypeSchema() {
    if constexpr (v::Optional<T>) {
        return Nullable(TypeSchema<typename T::value_type>());
    } else if constexpr (v::List<T>) {
        return {{"type", "array"}, {"items", TypeSchema<typename T::value_type>()}};
    } else if constexpr (v::Text<T> || v::TimePoint<T>) {
        return {{"type", "string"}};
    } else if constexpr (v::Flag<T>) {
        return {{"type", "boolean"}};
    } else if constexpr (v::Integer<T>) {
        nlohmann::ordered_json s = {{"type", "integer"}};
        if constexpr (std::is_unsigned_v<T>) s["minimum"] = 0;
        return s;
    } else if constexpr (std::is_floating_point_v<T>) {
        return {{"type", "number"}};
    } else if constexpr (v::EnumText<T>) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (std::string_view e : T::kValues) values.push_back(std::string(e));
        return {{"type", "string"}, {"enum", std::move(values)}};
    } else if constexpr (v::Described<T>) {
        nlohmann::ordered_json props = nlohmann::ordered_json::object();
        nlohmann::ordered_json required = nlohmann::ordered_json::array();
        AddFields<T>(props, required);
        return ObjectSchema(std::move(props), std::move(required));
    } else {
        // A value only its own JSON reader knows: any JSON.
        return nlohmann::ordered_json::object();
    }
}

}  // namespace schema_detail

inline constexpr std::string_view kSchemaDialect = "https://json-schema.org/draft/2020-12/schema";

// The published schema of a record: its object schema with "$schema".
template <validator::Described T>
nlohmann::ordered_json JsonSchemaOf() {
    nlohmann::ordered_json s = nlohmann::ordered_json::object();
    s["$schema"] = std::string(kSchemaDialect);
    s.update(schema_detail::TypeSchema<T>());
    return s;
}

// Checks `value` against a schema written here (type, properties, required,
// additionalProperties, items, enum, minimum); the first breach in the
// user's words, naming the parameter by its path ("items[0].name"), or
// nothing when the value fits.
std::optional<std::string> SchemaViolation(const nlohmann::ordered_json& schema, const nlohmann::json& value);

}  // namespace tellam::infra::connector
