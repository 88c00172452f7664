#pragma once

#include <cstdint>
#include <string>

namespace tellam::infra::validator {

// The kind of value a failed rule looked at; min and max word their messages
// by it (characters of a text, elements of a list, the value of a number).
enum class ValueKind : std::uint8_t { Text, Number, List, Flag, Record, Other };

// One failed rule of one field, as the validator reports it.
struct RuleFailure {
    std::string Path;       // record field names: "BillCheckoutRequest.Items[0].ItemID"
    std::string Namespace;  // display names: "BillCheckoutRequest.消费项目列表[0].消费项目"
    std::string Field;      // the display name, with the index of a list element: "计时服务[2]"
    std::string Tag;        // the rule's name: "min"
    std::string Param;      // the rule's parameter as written: "3"
    ValueKind Kind = ValueKind::Other;

    // The general text, used for rules that have no Chinese message.
    std::string Error() const;

    bool operator==(const RuleFailure&) const = default;
};

}  // namespace tellam::infra::validator
