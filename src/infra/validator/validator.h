#pragma once

// The request validator: runs the rules a request record declares (see
// schema.h) and turns the failures into the ValidationError the pages show.
//
// A bound method checks its request like this:
//
//   auto req = TL_TRY(validator_->DecodeAndValidate<AdminLoginRequest>(arg));
//
// or, when it adjusts the request between decoding and checking:
//
//   auto req = TL_TRY(validator::Decode<AdminListRequest>(arg));
//   if (req.Page == 0) req.Page = 1;
//   TL_CHECK(validator_->Validate(req));

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/validation_error.h"
#include "infra/validator/checks.h"
#include "infra/validator/decode.h"
#include "infra/validator/rule_failure.h"
#include "infra/validator/json_path.h"
#include "infra/validator/schema.h"
#include "infra/validator/translator.h"

namespace tellam::infra::validator {

namespace detail {

// Where a checked value sits, in record field names and in display names.
struct Where {
    std::string path;
    std::string ns;
    std::string field;
};

Where FieldAt(const Where& parent, std::string_view name, std::string_view display);
Where ElementAt(const Where& list, std::size_t index);
void Report(const Rule& rule, const Where& at, ValueKind kind, std::vector<RuleFailure>& out);
// The rules that only look at a text: datetime, alphanum, email and phone.
bool TextPasses(RuleKind kind, std::string_view text);

template <class T>
constexpr ValueKind KindOf() {
    using V = Unwrapped<T>;
    if constexpr (Text<V> || EnumText<V>) return ValueKind::Text;
    else if constexpr (Integer<V>) return ValueKind::Number;
    else if constexpr (List<V>) return ValueKind::List;
    else if constexpr (Flag<V>) return ValueKind::Flag;
    else if constexpr (Described<V>) return ValueKind::Record;
    else return ValueKind::Other;
}

// `required`: a number not 0, a text not empty, a flag set, an optional filled.
template <class T>
bool HasValue(const T& v) {
    if constexpr (Optional<T>) return v.has_value();
    else if constexpr (Text<T> || List<T>) return !v.empty();
    else if constexpr (EnumText<T>) return !v.str().empty();
    else if constexpr (Integer<T>) return v != 0;
    else if constexpr (Flag<T>) return v;
    else return true;
}

// `omitempty`: the zero value, which skips the remaining rules.
template <class T>
bool IsZero(const T& v) {
    if constexpr (Optional<T>) return !v.has_value();
    else if constexpr (Text<T> || EnumText<T> || Integer<T> || Flag<T> || List<T>) return !HasValue(v);
    else return false;
}

// Exactly one of the enumeration's values, byte for byte (the empty text too,
// where the type has it as a value).
template <EnumText V>
bool IsOneOf(const V& v) {
    for (std::string_view one : V::kValues) {
        if (one == v.str()) return true;
    }
    return false;
}

template <class V>
bool AllDifferent(const V& list) {
    using E = typename V::value_type;
    std::vector<const E*> sorted;
    sorted.reserve(list.size());
    for (const E& e : list) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const E* a, const E* b) { return *a < *b; });
    return std::adjacent_find(sorted.begin(), sorted.end(), [](const E* a, const E* b) { return *a == *b; }) ==
           sorted.end();
}

// Whether a present value passes one rule (rules that do not fit the type are
// refused when the declaration compiles, so the fallbacks are never reached).
template <class V>
bool Passes(const Rule& r, const V& v) {
    switch (r.kind) {
        case RuleKind::Min:
        case RuleKind::Max: {
            if constexpr (Text<V> || List<V> || Integer<V>) {
                auto measure = [&] {
                    if constexpr (Text<V>) return checks::CharCount(v);
                    else if constexpr (List<V>) return v.size();
                    else return v;
                }();
                return r.kind == RuleKind::Min ? std::cmp_greater_equal(measure, r.number)
                                               : std::cmp_less_equal(measure, r.number);
            }
            return true;
        }
        case RuleKind::OneOf:
            if constexpr (EnumText<V>) return IsOneOf(v);
            else if constexpr (std::is_signed_v<V> && Integer<V>)
                return checks::OneOfNumber(static_cast<std::int64_t>(v), r.param);
            else if constexpr (Integer<V>) return checks::OneOfNumber(static_cast<std::uint64_t>(v), r.param);
            return true;
        case RuleKind::Datetime:
        case RuleKind::Alphanum:
        case RuleKind::Email:
        case RuleKind::Phone:
            if constexpr (Text<V>) return TextPasses(r.kind, v);
            // Only phone is allowed on other types, and such a value never passes it.
            return false;
        case RuleKind::Unique:
            if constexpr (List<V>) {
                if constexpr (std::totally_ordered<typename V::value_type>) return AllDifferent(v);
            }
            return true;
        case RuleKind::Required:
        case RuleKind::OmitEmpty:
        case RuleKind::Dive:
            break;
    }
    return true;
}

template <class R>
void CheckFields(const R& record, const Where& at, std::vector<RuleFailure>& out);

// Runs the rules from `it` on one value: the first failing rule is reported
// and ends the checks of that value; "dive" hands the rest to each element.
// An empty optional fails only `required`: the other rules are about a value.
template <class T>
void CheckValue(const Rule* it, const Rule* end, const T& v, const Where& at, std::vector<RuleFailure>& out) {
    for (; it != end; ++it) {
        const Rule& r = *it;
        switch (r.kind) {
            case RuleKind::OmitEmpty:
                if (IsZero(v)) return;
                break;
            case RuleKind::Required:
                if (!HasValue(v)) return Report(r, at, KindOf<T>(), out);
                break;
            case RuleKind::Dive:
                if constexpr (Optional<T> && List<Unwrapped<T>>) {
                    if (v) CheckValue(it, end, *v, at, out);
                } else if constexpr (List<T>) {
                    for (std::size_t i = 0; i < v.size(); ++i) CheckValue(it + 1, end, v[i], ElementAt(at, i), out);
                }
                return;
            default:
                if constexpr (Optional<T>) {
                    if (v && !Passes(r, *v)) return Report(r, at, KindOf<T>(), out);
                } else {
                    if (!Passes(r, v)) return Report(r, at, KindOf<T>(), out);
                }
                break;
        }
    }
    // A record's own fields are checked once the record itself passed.
    if constexpr (Described<T>) {
        CheckFields(v, at, out);
    } else if constexpr (Optional<T> && Described<Unwrapped<T>>) {
        if (v) CheckFields(*v, at, out);
    }
}

template <class B, class R>
void CheckOne(const R& record, const EmbedSpec<B>& f, const Where& at, std::vector<RuleFailure>& out) {
    CheckFields(static_cast<const B&>(record), FieldAt(at, f.name, f.name), out);
}

template <class B, class M, class R>
void CheckOne(const R& record, const FieldSpec<B, M>& f, const Where& at, std::vector<RuleFailure>& out) {
    CheckValue(f.rules.begin(), f.rules.end(), static_cast<const B&>(record).*f.member,
               FieldAt(at, f.name, f.DisplayName()), out);
}

template <class R>
void CheckFields(const R& record, const Where& at, std::vector<RuleFailure>& out) {
    kSchema<R>.fields.Apply([&](const auto&... f) { (CheckOne(record, f, at, out), ...); });
}

}  // namespace detail

// `FromValidator`: the failed rules of a request as the pages' field errors,
// each with its JSON path and its Chinese message. Only the request's type is
// used.
template <Described T>
base::ValidationError FromValidator(const T& /*request*/, const std::vector<RuleFailure>& failures,
                                      const Translator& translator) {
    base::ValidationError v;
    v.Errors.reserve(failures.size());
    for (const RuleFailure& e : failures) {
        v.Errors.push_back(base::FieldError{JsonFieldPath<T>(e.Path), translator.Translate(e)});
    }
    return v;
}

// The validator with its Chinese message catalogue. Built once at start-up
// and then only read, so bound methods of any thread share it.
class Validator {
public:
    explicit Validator(Translator messages) : messages_(std::move(messages)) {}

    // Every failed field and list element of the request, in field order,
    // each once with the first of its rules that failed.
    template <Described T>
    std::vector<RuleFailure> Check(const T& request) const {
        std::string name(kSchema<T>.name);
        std::vector<RuleFailure> out;
        detail::CheckFields(request, detail::Where{name, name, name}, out);
        return out;
    }

    // Ok, or the error carrying the request's ValidationError.
    template <Described T>
    [[nodiscard]] Status Validate(const T& request) const {
        std::vector<RuleFailure> errors = Check(request);
        if (errors.empty()) return Ok();
        return Fail(base::ToError(FromValidator(request, errors, messages_)));
    }

    // Decodes the page's argument and checks it. A request that cannot be
    // decoded fails with a plain error caused by ErrBadRequest.
    template <Described T>
    [[nodiscard]] Result<T> DecodeAndValidate(const nlohmann::json& arg) const {
        T request = TL_TRY(Decode<T>(arg));
        TL_CHECK(Validate(request));
        return request;
    }

    const Translator& Messages() const { return messages_; }

private:
    Translator messages_;
};

// Builds the validator: the standard Chinese messages, then the program's
// own phone rule message.
[[nodiscard]] Result<std::shared_ptr<const Validator>> New();

}  // namespace tellam::infra::validator
