#include "infra/validator/typescript.h"

#include <set>

#include <nlohmann/json.hpp>

namespace tellam::infra::validator {

namespace {

bool IsIdentifier(std::string_view key) {
    if (key.empty()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

std::string TypeScriptTypes::Quote(std::string_view text) {
    // A JSON string is a TypeScript string literal.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TypeScriptTypes::Property(std::string_view key, bool optional, const std::string& type) const {
    std::string line = "  ";
    line += IsIdentifier(key) ? std::string(key) : Quote(key);
    line += optional ? "?: " : ": ";
    line += type;
    line += ";\n";
    return line;
}

void TypeScriptTypes::Clash(std::string_view name) {
    throw std::logic_error("two different records are declared as " + std::string(name));
}

std::string TypeScriptTypes::Checked(std::string type, const PageType& of) {
    if (type == "unknown")
        throw std::logic_error("the pages have no type for " + std::string(of.cxx ? of.cxx->name() : "?"));
    return type;
}

std::string TypeScriptTypes::RequestType(const PageType& type) {
    return Checked(TypeOf(type, Side::Request), type);
}

std::string TypeScriptTypes::AnswerType(const PageType& type) {
    return Checked(TypeOf(type, Side::Answer), type);
}

std::string TypeScriptTypes::Values(const PageType& type) {
    std::string values;
    for (std::size_t i = 0; i < type.valueCount; ++i) {
        if (!values.empty()) values += " | ";
        values += Quote(type.values[i]);
    }
    return values;
}

void TypeScriptTypes::AddEnum(const PageType& type, std::string name) {
    enums_.push_back({std::type_index(*type.cxx), std::move(name), Values(type)});
}

std::string TypeScriptTypes::TypeOf(const PageType& type, Side side) {
    switch (type.kind) {
        case PageTypeKind::Void:
            return "void";
        case PageTypeKind::Optional:
            return TypeOf(type.element(), side) + " | null";
        case PageTypeKind::List: {
            std::string element = TypeOf(type.element(), side);
            if (element.find(' ') != std::string::npos) element = "(" + element + ")";
            return element + "[]";
        }
        case PageTypeKind::Text:
            return "string";
        case PageTypeKind::Number:
            return "number";
        case PageTypeKind::Boolean:
            return "boolean";
        case PageTypeKind::Enum:
            for (const NamedEnum& e : enums_) {
                if (e.type == std::type_index(*type.cxx)) return e.name;
            }
            return Values(type);
        case PageTypeKind::Record:
            return Add(type, side);
        case PageTypeKind::Named:
            return std::string(type.name);
        case PageTypeKind::Unknown:
            break;
    }
    return "unknown";
}

void TypeScriptTypes::Fields(const PageType& record, Side side, std::string& body) {
    for (std::size_t i = 0; i < record.fieldCount; ++i) {
        const PageField& f = record.fields[i];
        if (f.key == "-") continue;
        const PageType& type = f.type();
        if (f.omitWhenEmpty && type.kind == PageTypeKind::Optional) {
            body += Property(JsonKey(f.name, f.key), true, TypeOf(type.element(), side));
            continue;
        }
        body += Property(JsonKey(f.name, f.key), side == Side::Request && !f.required, TypeOf(type, side));
    }
}

std::string TypeScriptTypes::Add(const PageType& record, Side side) {
    const std::string name(record.name);
    const std::type_index type(*record.cxx);
    auto found = records_.find(name);
    if (found != records_.end()) {
        if (found->second.type != type) Clash(name);
        // An answer needs every field present: a request's form is too loose for it.
        if (side == Side::Request || found->second.side == Side::Answer) return name;
        found->second.side = Side::Answer;
    } else {
        records_.emplace(name, Interface{type, side, {}});
        order_.push_back(name);
    }
    // Entered before its fields, so a record that contains itself ends.
    std::string body;
    Fields(record, side, body);
    records_.at(name).body = std::move(body);
    return name;
}

std::string TypeScriptTypes::Text() const {
    std::set<std::string, std::less<>> names;
    std::string out =
        "// The program's answers and requests as the pages see them. Written by the build from the\n"
        "// records' declarations; do not edit.\n";
    if (!enums_.empty()) out += "\n";
    for (const NamedEnum& e : enums_) {
        if (!names.insert(e.name).second) Clash(e.name);
        out += "export type " + e.name + " = " + e.values + ";\n";
    }
    for (const std::string& name : order_) {
        if (!names.insert(name).second) Clash(name);
        out += "\nexport interface " + name + " {\n" + records_.at(name).body + "}\n";
    }
    return out;
}

}  // namespace tellam::infra::validator
