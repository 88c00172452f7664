/*
 * Extends the location of a value step by step, records a failed rule at that location, runs the
 * text-only rules and builds the shared validator. The templates in the header call these helpers
 * while they walk a request.
 */
#include "infra/validator/validator.h"

#include <fmt/format.h>

namespace tellam::infra::validator {

namespace detail {

// path and ns grow together, while field starts anew at each record field: an ItemID inside
// Items[1] goes by its own display name, without the index.
Where FieldAt(const Where& parent, std::string_view name, std::string_view display) {
    return Where{fmt::format("{}.{}", parent.path, name), fmt::format("{}.{}", parent.ns, display),
                 std::string(display)};
}

Where ElementAt(const Where& list, std::size_t index) {
    return Where{fmt::format("{}[{}]", list.path, index), fmt::format("{}[{}]", list.ns, index),
                 fmt::format("{}[{}]", list.field, index)};
}

void Report(const Rule& rule, const Where& at, ValueKind kind, std::vector<RuleFailure>& out) {
    out.push_back(RuleFailure{at.path, at.ns, at.field, std::string(rule.tag), std::string(rule.param), kind});
}

bool TextPasses(RuleKind kind, std::string_view text) {
    switch (kind) {
        case RuleKind::Datetime: return checks::IsDate(text);
        case RuleKind::Alphanum: return checks::IsAlphanum(text);
        case RuleKind::Email: return checks::IsEmail(text);
        case RuleKind::Phone: return checks::IsPhone(text);
        default: return true;
    }
}

}  // namespace detail

Result<std::shared_ptr<const Validator>> New() {
    // The catalogue is compiled into the program, so unlike a catalogue
    // looked up by locale it cannot be missing, and registering cannot fail.
    Translator zh = Translator::Chinese();
    // Registered after the standard messages, so it would replace one of the same name.
    zh.Register("phone", [](const RuleFailure& e) {
        return Translator::Fill("{0}格式不正确（必须为11位数字且以1开头）", e.Field);
    });
    return std::make_shared<const Validator>(std::move(zh));
}

}  // namespace tellam::infra::validator
