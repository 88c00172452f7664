#pragma once

// The pages' TypeScript types of described records, written from the same
// declarations (schema.h) the program encodes and decodes them by, through
// their page types (page_type.h). The build writes them for the pages before
// it type-checks them, so a page that reads a field the program no longer
// sends does not build.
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
#include <typeindex>
#include <utility>
#include <vector>

#include "infra/validator/page_type.h"

namespace tellam::infra::validator {

class TypeScriptTypes {
public:
    // Names an enumeration's union of values; an enumeration without a name
    // is written out where it is used.
    template <EnumText E>
    void Enum(std::string name) {
        AddEnum(kPageTypeOf<E>, std::move(name));
    }

    // A record the pages receive: every field is there (an empty optional as
    // null). A record reached from an answer is written as an answer too.
    template <Described T>
    void Answer() {
        Add(kPageTypeOf<T>, Side::Answer);
    }

    // A record the pages send: a field without "required" may be left out,
    // as the decoder leaves it at its default.
    template <Described T>
    void Request() {
        Add(kPageTypeOf<T>, Side::Request);
    }

    // The pages' type of a value they send (a bound method's argument) or
    // receive (its answer); a record it reaches is added as Request and
    // Answer add it. Throws std::logic_error for a type the pages cannot be
    // told of: one that neither declares a Schema nor names its page type.
    template <class T>
    std::string RequestType() {
        return RequestType(kPageTypeOf<T>);
    }
    template <class T>
    std::string AnswerType() {
        return AnswerType(kPageTypeOf<T>);
    }
    std::string RequestType(const PageType& type);
    std::string AnswerType(const PageType& type);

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

    void AddEnum(const PageType& type, std::string name);
    std::string TypeOf(const PageType& type, Side side);
    void Fields(const PageType& record, Side side, std::string& body);
    std::string Add(const PageType& record, Side side);
    std::string Property(std::string_view key, bool optional, const std::string& type) const;
    [[noreturn]] static void Clash(std::string_view name);
    static std::string Checked(std::string type, const PageType& of);
    static std::string Values(const PageType& type);

    std::vector<NamedEnum> enums_;
    std::map<std::string, Interface, std::less<>> records_;
    std::vector<std::string> order_;
};

}  // namespace tellam::infra::validator
