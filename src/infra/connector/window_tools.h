#pragma once

// The window tools: they check their arguments, make a window request and
// hand it to the opener. None of them writes anything; what the operator
// then does in the window is the operator's.

#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "infra/connector/tool.h"
#include "infra/connector/toolset.h"
#include "infra/connector/window_records.h"

namespace tellam::infra::connector {

inline const Error ErrMemberWindowAction = Error::New("会员窗口动作不支持：可用 detail、edit、timesCardOpen");
inline const Error ErrCashierWindowAction = Error::New("资金窗口动作不支持：可用 recharge、withdrawal、pos");
inline const Error ErrRecordIDZero = Error::New("记录 ID 必须大于 0；可先用对应的列表工具查得");
inline const Error ErrRecordKind = Error::New("记录类型不支持：可用 bill、timesCard、timedService");

inline const Error ErrPrefillPhone = Error::New("手机号格式不正确：应为 1 开头的 11 位数字，如 13800000000");
inline const Error ErrPrefillNickname = Error::New("昵称过长：最多 50 个字符");
inline const Error ErrPrefillGender = Error::New("性别取值不支持：可用 male（男）、female（女）、secret（保密）");
inline const Error ErrPrefillBirthday = Error::New("生日格式不正确：应为 YYYY-MM-DD，如 1990-05-20");
inline const Error ErrRemarkTooLong = Error::New("备注过长：最多 255 个字符");
inline const Error ErrPrefillWordTooLong = Error::New("预填内容过长，最多 50 个字");
inline constexpr std::string_view kLevelCheckFailure = "校验会员等级失败，请稍后重试";

// The main page's rules; the desktop opener holds a request to the same ones.
inline const Error ErrPageAlone = Error::New("page 为空时只打开主窗口，不能同时传 settingsTab、action 或预填字段");
inline const Error ErrTabWithoutSettings = Error::New("settingsTab 只能与 page=settings 一起使用");
inline const Error ErrPrefillWithoutCreate = Error::New("只有 action=create 才能传预填字段");
inline const Error ErrCreateOnlyItemsPacks = Error::New("action=create 只支持 page=items 或 packs");
inline const Error ErrActionUnsupported = Error::New("action 不支持：可用 open（默认）或 create");
inline const Error ErrFormNameTooLong = Error::New("名称过长：最多 100 个字符");
inline const Error ErrItemFieldsOnPack =
    Error::New("消费项目字段不能用于充值套餐：可用 name、rechargeAmtCents、giftAmtCents、remark");
inline const Error ErrRechargeAmtRange = Error::New("充值金额超出范围：单位为分，允许 1 到 10000000");
inline const Error ErrGiftAmtRange = Error::New("赠送金额超出范围：单位为分，允许 0 到 10000000");
inline const Error ErrPackFieldsOnItem =
    Error::New("充值套餐字段不能用于消费项目：可用 name、normalPriceCents、memberPriceCents、colorKey、remark");
inline const Error ErrNormalPriceRange = Error::New("散客价超出范围：单位为分，允许 1 到 10000000");
inline const Error ErrMemberPriceRange = Error::New("会员价超出范围：单位为分，允许 0 到 10000000");
inline const Error ErrColorKey = Error::New("卡片背景色不支持：可用 blue、cyan、green、lime、purple、magenta、red、volcano");

// The common path of every window tool: the precheck, the opener installed
// now, its call and log line; the opener's failure is passed on unchanged.
[[nodiscard]] Result<OpenWindowOutput> OpenWindow(Toolset& ts, std::string_view tool, const base::Context& ctx,
                                                  const WindowRequest& request);

// The values of a new-member form, already trimmed: the phone, nickname,
// gender, birthday, remark and prefill word in turn, then the level, which
// must exist among the member levels the reader lists.
[[nodiscard]] ::tellam::Status ValidateMemberCreatePrefill(Toolset& ts, const base::Context& ctx,
                                                           const MemberCreatePrefill& prefill);

// The main page request of the tool's input, trimmed and checked: the page,
// the tab, then the action and the form values it allows.
[[nodiscard]] Result<MainPageRequest> BuildMainPageRequest(const OpenMainPageInput& in);

Tool OpenMemberWindowTool();
Tool OpenCashierWindowTool();
Tool OpenRecordWindowTool();
Tool OpenMemberCreateTool();
Tool OpenMainPageTool();

}  // namespace tellam::infra::connector
