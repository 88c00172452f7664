#pragma once

#include "base/error.h"
#include "infra/connector/tool.h"

// The catalogue and timed service tools: the consume items with their
// prices, the recharge packs, the tables with their occupancy and the timed
// services with their price at this moment.
namespace tellam::infra::connector {

inline const Error ErrTimedStatusUnsupported = Error::New("服务状态不支持：可用 running、paused、ended");
inline const Error ErrTimedSettleStatusUnsupported = Error::New("结算状态不支持：可用 unsettled、settled");

Tool ListConsumeItemsTool();
Tool ListRechargePacksTool();
Tool ListTimedServiceTablesTool();
Tool ListTimedServicesTool();

}  // namespace tellam::infra::connector
