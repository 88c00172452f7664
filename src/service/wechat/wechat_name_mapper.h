#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"

namespace re2 {
class RE2;
}

namespace tellam::service {

// A chat title's pattern in RE2 syntax (Perl-like classes and groups, named
// groups as (?P<name>…), no back-references, leftmost-first matching). Null
// for a blank pattern; "正则表达式无效：<the compiler's words>" for one that
// does not compile. The settings screen checks with the same call, so every
// pattern it stores is one the link can use.
[[nodiscard]] Result<std::shared_ptr<const re2::RE2>> CompileNameMatch(std::string_view pattern);

// The member nickname a chat title stands for: the trimmed title itself
// without a pattern; with one, every non-overlapping match replaced by the
// expanded template, the result trimmed. Nothing for a blank title, a pattern
// that matches nowhere, or an empty result.
//
// In the template "$1", "${1}", "$name" and "${name}" stand for a group's
// text (empty when the group does not exist or took no part) and "$$" for
// one dollar sign; an unbraced name runs over the longest run of letters,
// digits and underscores, so "$1x" names the group "1x". A dollar sign that
// starts nothing of these stays as it is.
std::optional<std::string> MapWechatName(const re2::RE2* pattern, std::string_view tmpl, std::string_view title);

// Turns chat titles into member nicknames with the configured pattern and
// template, read afresh for every title. Shared by auto-open and the
// checkout paste, so both map a title the same way.
class WechatNameMapper {
public:
    WechatNameMapper(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log);

    std::optional<std::string> Map(std::string_view title) const;

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
};

std::shared_ptr<WechatNameMapper> NewWechatNameMapper(std::shared_ptr<infra::config::Config> cfg,
                                                      std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::service
