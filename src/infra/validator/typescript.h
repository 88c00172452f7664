#pragma once

// The pages' TypeScript types of described records, written from the same
// declarations (schema.h) the program encodes and decodes them by. The build
// writes them for the pages before it type-checks them, so a page that reads
// a field the program no longer sends does not build.
//
//   TypeScriptTypes ts;
//   ts.Enum<model::Role>("Role");
//   ts.Answer<AdminInfoResponse>();
//   ts.Request<AdminCreateRequest>();
//   std::string module = ts.Text();

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::infra::validator {

class TypeScriptTypes {
public:
    // Names an enumeration's union of values; an enumeration without a name
    // is written out where it is used.
    template <EnumText E>
    void Enum(std::string name) {
        std::string values;
        for (std::string_view v : E::kValues) {
            if (!values.empty()) values += " | ";
            values += Quote(v);
        }
        enums_.push_back({std::type_index(typeid(E)), std::move(name), std::move(values)});
    }

    // A record the pages receive: every field is there (an empty optional as
    // null). A record reached from an answer is written as an answer too.
    template <Described T>
    void Answer() {
        Add<T>(Side::Answer);
    }

    // A record the pages send: a field without "required" may be left out,
    // as the decoder leaves it at its default.
    template <Described T>
    void Request() {
        Add<T>(Side::Request);
    }

    // The pages' type of a value they send (a bound method's argument) or
    // receive (its answer); a record it reaches is added as Request and
    // Answer add it. Throws std::logic_error for a type the pages cannot be
    // told of: one that neither declares a Schema nor names its page type.
    template <class T>
    std::string RequestType() {
        return Checked(TypeOf<T>(Side::Request), typeid(T).name());
    }
    template <class T>
    std::string AnswerType() {
        return Checked(TypeOf<T>(Side::Answer), typeid(T).name());
    }

    // The module: the named enumerations, then the records in the order they
    // were first reached. Throws std::logic_error when two different records
    // declare the same name.
    std::string Text() const;

    // A TypeScript string literal of the text.
    static std::string Quote(std::string_view text);

private:
    enum class Side { Request, Answer };

    struct NamedEnum {
        std::type_index type;
        std::string name;
        std::string values;
    };

    struct Interface {
        std::type_index type;
        Side side;
        std::string body;  // one line per field
    };

    std::string Property(std::string_view key, bool optional, const std::string& type) const;
    [[noreturn]] static void Clash(std::string_view name);
    static std::string Checked(std::string type, std::string_view cxxType);

    template <class T>
    std::string TypeOf(Side side) {
        if constexpr (Optional<T>) {
            return TypeOf<typename T::value_type>(side) + " | null";
        } else if constexpr (List<T>) {
            std::string element = TypeOf<typename T::value_type>(side);
            if (element.find(' ') != std::string::npos) element = "(" + element + ")";
            return element + "[]";
        } else if constexpr (validator::Text<T> || TimePoint<T>) {
            return "string";
        } else if constexpr (Integer<T>) {
            return "number";
        } else if constexpr (Flag<T>) {
            return "boolean";
        } else if constexpr (EnumText<T>) {
            for (const NamedEnum& e : enums_) {
                if (e.type == std::type_index(typeid(T))) return e.name;
            }
            std::string values;
            for (std::string_view v : T::kValues) values += (values.empty() ? "" : " | ") + Quote(v);
            return values;
        } else if constexpr (Described<T>) {
            return Add<T>(side);
        } else if constexpr (requires { T::kPageType; }) {
            // A type with a JSON reader of its own says how the pages write it.
            return std::string(T::kPageType);
        } else {
            return "unknown";
        }
    }

    template <class R>
    void Fields(Side side, std::string& body) {
        std::apply([&](const auto&... f) { (Field(side, f, body), ...); }, kSchema<R>.fields);
    }

    template <class B>
    void Field(Side side, const EmbedSpec<B>&, std::string& body) {
        Fields<B>(side, body);
    }

    template <class B, class M>
    void Field(Side side, const FieldSpec<B, M>& f, std::string& body) {
        if (f.key == "-") return;
        if constexpr (Optional<M>) {
            if (f.omitWhenEmpty) {
                body += Property(JsonKey(f.name, f.key), true, TypeOf<typename M::value_type>(side));
                return;
            }
        }
        bool required = false;
        for (const Rule& r : f.rules) {
            if (r.kind == RuleKind::Dive) break;
            if (r.kind == RuleKind::Required) required = true;
        }
        body += Property(JsonKey(f.name, f.key), side == Side::Request && !required, TypeOf<M>(side));
    }

    template <Described T>
    std::string Add(Side side) {
        const std::string name(kSchema<T>.name);
        const std::type_index type(typeid(T));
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
        Fields<T>(side, body);
        records_.at(name).body = std::move(body);
        return name;
    }

    std::vector<NamedEnum> enums_;
    std::map<std::string, Interface, std::less<>> records_;
    std::vector<std::string> order_;
};

}  // namespace tellam::infra::validator
