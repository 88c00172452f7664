/*
 * Turns a failed rule into the sentence shown for it. Chinese() fills a catalogue that maps rule
 * names to functions; Translate looks the rule up and calls its function, which hands a wording
 * and the failure's values to Fill. The wordings are held as string views, so the text behind them
 * must outlive the catalogue; the literals used here do.
 */
#include "infra/validator/translator.h"

#include "infra/validator/checks.h"

namespace tellam::infra::validator {

namespace {

// min and max speak of characters for a text, of elements for a list and of
// the value itself for a number; the limit is written with digit groups.
Translator::Format ByKind(std::string_view text, std::string_view list, std::string_view number) {
    return [text, list, number](const RuleFailure& e) {
        std::string limit = checks::GroupDigits(e.Param);
        switch (e.Kind) {
            // The unit is joined to the limit before filling, so the wording carries none of its
            // own: a limit of 3 on a text puts "3个字符" in place of {1}.
            case ValueKind::Text: return Translator::Fill(text, e.Field, limit + "个字符");
            case ValueKind::List: return Translator::Fill(list, e.Field, limit + "项");
            default: return Translator::Fill(number, e.Field, limit);
        }
    };
}

Translator::Format Plain(std::string_view pattern) {
    return [pattern](const RuleFailure& e) { return Translator::Fill(pattern, e.Field, e.Param); };
}

}  // namespace

void Translator::Register(std::string tag, Format format) { formats_[std::move(tag)] = std::move(format); }

std::string Translator::Translate(const RuleFailure& error) const {
    auto it = formats_.find(error.Tag);
    if (it == formats_.end()) return error.Error();
    return it->second(error);
}

std::string Translator::Fill(std::string_view pattern, std::string_view field, std::string_view param) {
    std::string out;
    // A single pass over the pattern, so a value that itself contains "{1}" is copied as it stands
    // and not filled again.
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.substr(i, 3) == "{0}") {
            out += field;
            i += 3;
        } else if (pattern.substr(i, 3) == "{1}") {
            out += param;
            i += 3;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

Translator Translator::Chinese() {
    Translator t;
    t.Register("required", Plain("{0}为必填字段"));
    t.Register("min", ByKind("{0}长度必须至少为{1}", "{0}必须至少包含{1}", "{0}最小只能为{1}"));
    t.Register("max", ByKind("{0}长度不能超过{1}", "{0}最多只能包含{1}", "{0}必须小于或等于{1}"));
    t.Register("oneof", Plain("{0}必须是[{1}]中的一个"));
    t.Register("datetime", Plain("{0}的格式必须是{1}"));
    t.Register("alphanum", Plain("{0}只能包含字母和数字"));
    t.Register("email", Plain("{0}必须是一个有效的邮箱"));
    return t;
}

}  // namespace tellam::infra::validator
