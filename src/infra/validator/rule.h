#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tellam::infra::validator {

enum class RuleKind : std::uint8_t {
    Required,
    OmitEmpty,
    Min,
    Max,
    OneOf,
    Datetime,
    Dive,
    Unique,
    Alphanum,
    Email,
    Phone,
};

// The one date pattern every date rule declares ("datetime=YYYY-MM-DD"); the
// message shows it as written.
inline constexpr std::string_view kDatePattern = "YYYY-MM-DD";

// One rule of a field's rule list, as declared ("min=3" → Min, "min", "3", 3).
struct Rule {
    RuleKind kind{};
    std::string_view tag;
    std::string_view param;
    std::int64_t number = 0;  // the parameter of min and max
};

struct RuleList {
    static constexpr std::size_t kCapacity = 12;
    std::array<Rule, kCapacity> items{};
    std::size_t size = 0;

    constexpr const Rule* begin() const { return items.data(); }
    constexpr const Rule* end() const { return items.data() + size; }
};

namespace detail {
// Not constexpr on purpose: reaching it while a declaration is evaluated at
// compile time stops the build there, with the reason in the diagnostic.
inline void invalid_validation_rule(const char* /*reason*/) {}

consteval bool IsDigit(char c) { return c >= '0' && c <= '9'; }

consteval std::int64_t ParseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.empty()) invalid_validation_rule("the parameter must be a whole number");
    std::int64_t v = 0;
    for (char c : s) {
        if (!IsDigit(c)) invalid_validation_rule("the parameter must be a whole number");
        if (v > (INT64_MAX - (c - '0')) / 10) invalid_validation_rule("the parameter is too large");
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

consteval Rule ParseRule(std::string_view text) {
    Rule r;
    std::size_t eq = text.find('=');
    r.tag = text.substr(0, eq);
    r.param = eq == std::string_view::npos ? std::string_view{} : text.substr(eq + 1);
    bool takesParam = false;
    if (r.tag == "required") {
        r.kind = RuleKind::Required;
    } else if (r.tag == "omitempty") {
        r.kind = RuleKind::OmitEmpty;
    } else if (r.tag == "min" || r.tag == "max") {
        r.kind = r.tag == "min" ? RuleKind::Min : RuleKind::Max;
        r.number = ParseInteger(r.param);
        takesParam = true;
    } else if (r.tag == "oneof") {
        // Its values are checked with the field's type: an enumeration brings its own.
        r.kind = RuleKind::OneOf;
        takesParam = true;
    } else if (r.tag == "datetime") {
        r.kind = RuleKind::Datetime;
        if (r.param != kDatePattern) invalid_validation_rule("the date rule is written datetime=YYYY-MM-DD");
        takesParam = true;
    } else if (r.tag == "dive") {
        r.kind = RuleKind::Dive;
    } else if (r.tag == "unique") {
        r.kind = RuleKind::Unique;
    } else if (r.tag == "alphanum") {
        r.kind = RuleKind::Alphanum;
    } else if (r.tag == "email") {
        r.kind = RuleKind::Email;
    } else if (r.tag == "phone") {
        r.kind = RuleKind::Phone;
    } else {
        invalid_validation_rule("unknown rule");
    }
    if (!takesParam && eq != std::string_view::npos) invalid_validation_rule("this rule takes no parameter");
    return r;
}
}  // namespace detail

// Parses a comma-separated rule list ("required,min=3,max=20"). Used at
// compile time, so a misspelt rule or parameter is a build error at the
// declaration rather than a surprise at run time.
consteval RuleList ParseRules(std::string_view text) {
    RuleList list;
    if (text.empty()) return list;
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view one = text.substr(0, comma);
        if (one.empty()) detail::invalid_validation_rule("empty rule in the list");
        if (list.size == RuleList::kCapacity) detail::invalid_validation_rule("too many rules");
        list.items[list.size++] = detail::ParseRule(one);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return list;
}

}  // namespace tellam::infra::validator
