#pragma once

#include "infra/connector/tool.h"

// The count card tools: one member's cards, the two reminder lists across
// the shop (cards about to expire, cards nearly used up) and the templates.
namespace tellam::infra::connector {

Tool ListMemberCardsTool();
Tool ListExpiringCardsTool();
Tool ListLowRemainingTimesCardsTool();
Tool ListCardTemplatesTool();

// The argument messages.
inline constexpr std::string_view kMemberIDRequired =
    "会员 ID 必须大于 0；可先用 search_members 按手机号或昵称查得";
inline constexpr std::string_view kExpiringDaysTooMany = "天数不能超过 365";
inline constexpr std::string_view kCardKindUnsupported = "卡类型不支持：可用 all、timesCard";
inline constexpr std::string_view kMaxRemainingTooMany = "剩余次数上限不能超过 100";
inline constexpr std::string_view kTemplateKindUnsupported = "卡种类型不支持：可用 all、timesCard";

}  // namespace tellam::infra::connector
