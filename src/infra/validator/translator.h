#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "infra/validator/rule_failure.h"

namespace tellam::infra::validator {

// A message catalogue: for each rule name, how a failure of that
// rule is worded. Built once at start-up, then only read.
class Translator {
public:
    using Format = std::function<std::string(const RuleFailure&)>;

    // Adds the message of a rule, replacing any earlier one.
    void Register(std::string tag, Format format);

    // The message of one failed rule; the general text for a rule without one.
    std::string Translate(const RuleFailure& error) const;

    // The standard Chinese messages ("{0}为必填字段", "{0}长度必须至少为{1}", …).
    static Translator Chinese();

    // "{0}…{1}" with the two values put in.
    static std::string Fill(std::string_view pattern, std::string_view field, std::string_view param = {});

private:
    std::map<std::string, Format, std::less<>> formats_;
};

}  // namespace tellam::infra::validator
