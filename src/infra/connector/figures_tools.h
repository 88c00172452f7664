#pragma once

#include "base/error.h"
#include "infra/connector/tool.h"

// The business figures tools: the program and the store profile, the shop's
// money figures over a window of days, the item ranking of a window and one
// member's money figures.
namespace tellam::infra::connector {

inline const Error ErrItemLimitTooLarge = Error::New("排行数量不能超过 50");

inline constexpr std::string_view kAppName = "禾岚会员管理系统";
// The platform the program was built for, one of those its schema text lists.
inline constexpr std::string_view kAppPlatform = "linux";

Tool GetSystemInfoTool();
Tool GetBusinessSummaryTool();
Tool GetItemSalesStatsTool();
Tool GetMemberPeriodSummaryTool();

}  // namespace tellam::infra::connector
