/*
 * Formats a failed rule as one general line from its display names and tag.
 */
#include "infra/validator/rule_failure.h"

#include <fmt/format.h>

namespace tellam::infra::validator {

std::string RuleFailure::Error() const {
    return fmt::format("Key: '{}' Error:Field validation for '{}' failed on the '{}' tag", Namespace, Field, Tag);
}

}  // namespace tellam::infra::validator
