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

std::string TypeScriptTypes::Checked(std::string type, std::string_view cxxType) {
    if (type == "unknown") throw std::logic_error("the pages have no type for " + std::string(cxxType));
    return type;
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
