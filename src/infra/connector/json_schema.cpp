/*
 * Supplies the small schema pieces that the header's templates assemble, and checks a JSON value
 * against a finished schema. SchemaViolation starts Check at the root with an empty path, and
 * Check calls itself for nested properties and list elements, lengthening the path as it goes. The
 * first breach returns at once through all levels as a finished message; nullopt means that
 * nothing was wrong. Keywords that Check does not look up, such as "description", have no effect
 * on the result. No state is kept between calls.
 */
#include "infra/connector/json_schema.h"

#include <fmt/format.h>

#include <cmath>

namespace tellam::infra::connector {

namespace schema_detail {

// Turns "integer" into ["integer","null"]. An enum needs the null as well, because Check tests the
// list separately from the type.
nlohmann::ordered_json Nullable(nlohmann::ordered_json s) {
    auto type = s.find("type");
    if (type == s.end()) return s;  // any JSON already takes null
    if (type->is_string()) *type = nlohmann::ordered_json::array({*type, "null"});
    else if (type->is_array()) type->push_back("null");
    if (auto values = s.find("enum"); values != s.end()) values->push_back(nullptr);
    return s;
}

// An empty record gets neither list, and additionalProperties false then leaves {} as the only
// object that fits.
nlohmann::ordered_json ObjectSchema(nlohmann::ordered_json properties, nlohmann::ordered_json required) {
    nlohmann::ordered_json s = {{"type", "object"}};
    if (!properties.empty()) s["properties"] = std::move(properties);
    if (!required.empty()) s["required"] = std::move(required);
    s["additionalProperties"] = false;
    return s;
}

}  // namespace schema_detail

namespace {

// 2.0 counts as an integer and 1.5 does not. The isfinite test is needed because infinity equals
// its own floor.
bool IsInteger(const nlohmann::json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d);
}

bool HasType(const nlohmann::json& v, std::string_view type) {
    if (type == "object") return v.is_object();
    if (type == "array") return v.is_array();
    if (type == "string") return v.is_string();
    if (type == "boolean") return v.is_boolean();
    if (type == "integer") return IsInteger(v);
    if (type == "number") return v.is_number();
    if (type == "null") return v.is_null();
    // An unknown type word fits no value, so a misspelt type in a schema rejects everything.
    return false;
}

std::string TypeWord(std::string_view type) {
    if (type == "object") return "对象";
    if (type == "array") return "数组";
    if (type == "string") return "文本";
    if (type == "boolean") return "布尔值（true 或 false）";
    if (type == "integer") return "整数";
    if (type == "number") return "数字";
    if (type == "null") return "null";
    return std::string(type);
}

// "参数 items[0].name " (or "参数" for the arguments themselves), before the rest of a message.
std::string Named(const std::string& path) { return path.empty() ? "参数" : "参数 " + path + " "; }

std::optional<std::string> Check(const nlohmann::ordered_json& schema, const nlohmann::json& value,
                                 const std::string& path) {
    if (auto type = schema.find("type"); type != schema.end()) {
        std::vector<std::string> allowed;
        if (type->is_string()) allowed.push_back(type->get<std::string>());
        else for (const auto& t : *type) allowed.push_back(t.get<std::string>());
        bool fits = false;
        for (const auto& t : allowed) fits = fits || HasType(value, t);
        if (!fits) {
            std::string words;
            for (const auto& t : allowed) words += (words.empty() ? "" : "或") + TypeWord(t);
            return fmt::format("{}的类型不正确，应为{}", Named(path), words);
        }
    }
    if (auto values = schema.find("enum"); values != schema.end()) {
        bool listed = false;
        // The entry is ordered_json and the value plain json, so the entry is converted before the
        // two are compared.
        for (const auto& e : *values) listed = listed || nlohmann::json(e) == value;
        if (!listed) {
            std::string words;
            for (const auto& e : *values) {
                // Null is left out of the hint, so a nullable enum still reads "light、dark".
                if (!e.is_null()) words += (words.empty() ? "" : "、") + (e.is_string() ? e.get<std::string>() : e.dump());
            }
            return fmt::format("{}的取值不正确，应为 {} 之一", Named(path), words);
        }
    }
    // A null let through by a nullable type is not a number and skips the minimum.
    if (auto min = schema.find("minimum"); min != schema.end() && value.is_number()) {
        if (value.get<double>() < min->get<double>()) {
            return fmt::format("{}不能小于 {}", Named(path), min->dump());
        }
    }
    if (value.is_object()) {
        const auto props = schema.find("properties");
        // Missing keys are reported before any bad value in the same object. A key that is present
        // with null counts as present here.
        if (auto required = schema.find("required"); required != schema.end()) {
            for (const auto& key : *required) {
                if (!value.contains(key.get<std::string>())) {
                    const std::string child = path.empty() ? key.get<std::string>() : path + "." + key.get<std::string>();
                    return fmt::format("缺少必填参数 {}", child);
                }
            }
        }
        // Plain json keeps its keys sorted, so the breach found first is the first by key name,
        // not by order of declaration.
        for (const auto& entry : value.items()) {
            const std::string& key = entry.key();
            const nlohmann::json& item = entry.value();
            const std::string child = path.empty() ? key : path + "." + key;
            if (props != schema.end()) {
                if (auto p = props->find(key); p != props->end()) {
                    if (auto bad = Check(*p, item, child)) return bad;
                    continue;
                }
            }
            // Without this keyword an undeclared key is accepted unchecked.
            if (auto extra = schema.find("additionalProperties"); extra != schema.end() && *extra == false) {
                return fmt::format("不支持参数 {}", child);
            }
        }
    }
    if (value.is_array()) {
        if (auto items = schema.find("items"); items != schema.end()) {
            // At path "lines", element 1 is checked as "lines[1]" and its name as "lines[1].name".
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (auto bad = Check(*items, value[i], fmt::format("{}[{}]", path, i))) return bad;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SchemaViolation(const nlohmann::ordered_json& schema, const nlohmann::json& value) {
    return Check(schema, value, "");
}

}  // namespace tellam::infra::connector
