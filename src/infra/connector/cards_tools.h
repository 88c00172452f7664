#pragma once

#include "base/error.h"
#include "infra/connector/tool.h"

// The count card tools: one member's cards, the two reminder lists across
// the shop (cards about to expire, cards nearly used up) and the templates.
namespace tellam::infra::connector {

Tool ListMemberCardsTool();
Tool ListExpiringCardsTool();
Tool ListLowRemainingTimesCardsTool();
Tool ListCardTemplatesTool();

// The argument refusals (a member id of 0 is args.h's ErrMemberIDRequired).
inline const Error ErrExpiringDaysTooMany = Error::New("天数不能超过 365");
inline const Error ErrCardKindUnsupported = Error::New("卡类型不支持：可用 all、timesCard");
inline const Error ErrMaxRemainingTooMany = Error::New("剩余次数上限不能超过 100");
inline const Error ErrTemplateKindUnsupported = Error::New("卡种类型不支持：可用 all、timesCard");

}  // namespace tellam::infra::connector
