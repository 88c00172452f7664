#pragma once

#include <string_view>

#include "base/error.h"
#include "infra/connector/member_records.h"
#include "infra/connector/tool.h"

// The read tools about members: the search, one member, the levels, the
// points ledger, the statistics and the overview of one member.
namespace tellam::infra::connector {

// The refusals of the member tools' arguments.
inline const Error ErrBirthdayMonthRange = Error::New("生日月份必须在 1 到 12 之间");
inline const Error ErrBalanceNegative = Error::New("余额不能为负数");
inline const Error ErrBalanceBoundsReversed = Error::New("余额下限不能大于上限");
inline const Error ErrMemberSortField =
    Error::New("排序字段不支持：可用 createdAt、lastConsumeAt、lastRechargeAt、balance");
inline const Error ErrMemberSortOrder = Error::New("排序方向不支持：可用 desc、asc");
inline const Error ErrMemberSearchUnbounded = Error::New(
    "请提供关键词或至少一个筛选条件（等级、最后消费日期、生日月份、余额区间）；连接器不提供导出全部会员的入"
    "口");
inline const Error ErrPointTypeUnsupported =
    Error::New("积分类型不支持：可用 award、award_revoke、deduct、manual_add");

inline constexpr std::string_view kLastConsumeBeforeLabel = "最后消费日期";

Tool SearchMembersTool();
Tool GetMemberTool();
Tool GetMemberOverviewTool();
Tool ListMemberLevelsTool();
Tool GetMemberStatsTool();
Tool ListMemberPointsTool();

}  // namespace tellam::infra::connector
