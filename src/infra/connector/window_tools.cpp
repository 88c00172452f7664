/*
 * Turns the arguments of connector tool calls into window requests and passes them to whichever
 * opener the toolset's owner holds at that moment. Each tool is declared through WindowTool with a
 * handler that fills a WindowRequest and ends in OpenWindow, where the precheck, the opener call
 * and the log line happen. A bad argument returns early, so the opener is not reached. The member,
 * cashier and record handlers judge their arguments before the precheck; the new-member and
 * main-page handlers run the precheck first, and OpenWindow then runs it again.
 */
#include "infra/connector/window_tools.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "infra/connector/args.h"
#include "infra/connector/hooks.h"
#include "infra/connector/window_pages.h"

namespace tellam::infra::connector {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added kind. A value outside the listed ones falls through to "unknown".
std::string_view WindowKindText(WindowKind kind) {
    switch (kind) {
        case WindowKind::MemberDetail: return "memberDetail";
        case WindowKind::MemberEdit: return "memberEdit";
        case WindowKind::MemberCreate: return "memberCreate";
        case WindowKind::TimesCardOpen: return "timesCardOpen";
        case WindowKind::Recharge: return "recharge";
        case WindowKind::Withdrawal: return "withdrawal";
        case WindowKind::Pos: return "pos";
        case WindowKind::BillDetail: return "billDetail";
        case WindowKind::TimesCardDetail: return "timesCardDetail";
        case WindowKind::TimedServiceDetail: return "timedServiceDetail";
        case WindowKind::MainPage: return "mainPage";
    }
    return "unknown";
}

namespace {

using base::CodePointCount;
using base::TrimSpace;

constexpr std::string_view kWindowFailure = "打开窗口失败，请稍后重试";
// Counted in code points, not bytes: one Chinese character takes three bytes in UTF-8 but uses up
// one of the 50. The number is also written out in ErrPrefillNickname and in the tool's
// description, so all three change together.
constexpr std::size_t kMaxNicknameChars = 50;
constexpr std::size_t kMaxPrefillWordChars = 50;

// The size test comes first, so s[0] is not read on an empty string. Only ASCII digits pass, hence
// 11 bytes are 11 digits: "13800000000" passes, "1380000000a" does not.
bool IsPhone(std::string_view s) {
    return s.size() == 11 && s[0] == '1' && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// The level must be one the shop has; a level list that cannot be read
// says why in the user's words.
::tellam::Status CheckLevel(Toolset& ts, const base::Context& ctx, uint64_t levelID) {
    // The local shared_ptr keeps the reader alive until the list is read, even if the owner is
    // given another one meanwhile.
    std::shared_ptr<Reader> reader = ts.Owner().DataReader();
    if (!reader) return Fail(ErrNoReader);
    auto levels = reader->ListMemberLevels(ctx);
    if (!levels) return Fail(ReadError(levels.error(), kLevelCheckFailure));
    // On an empty list none_of is true, so a shop without levels refuses any ID.
    if (std::ranges::none_of(*levels, [&](const LevelOutput& l) { return l.ID == levelID; })) {
        return Fail(fmt::format("会员等级不存在：ID {}；请先用 list_member_levels 查询可用的等级 ID", levelID));
    }
    return Ok();
}

::tellam::Status CheckCreateForm(const MainPageRequest& r) {
    // Expects an already trimmed request. Page, name and remark are checked for both forms, then
    // each form first refuses the other's fields and only afterwards checks its own ranges, so a
    // misplaced field is reported as misplaced and not as out of range.
    if (r.Page != "items" && r.Page != "packs") return Fail(ErrCreateOnlyItemsPacks);
    if (CodePointCount(r.Name) > kMaxFormNameChars) return Fail(ErrFormNameTooLong);
    if (CodePointCount(r.Remark) > kMaxRemarkChars) return Fail(ErrRemarkTooLong);
    // Both ends are allowed values: with low 1, amounts of 1 and kMaxFormAmountCents pass, while 0
    // and kMaxFormAmountCents + 1 are outside.
    auto outside = [](int64_t v, int64_t low) { return v < low || v > kMaxFormAmountCents; };
    if (r.Page == "packs") {
        // Zero and the empty text stand for "not given", so a pack sent with memberPriceCents 0 is
        // not refused here.
        if (r.NormalPriceCents != 0 || r.MemberPriceCents != 0 || !r.ColorKey.empty()) {
            return Fail(ErrItemFieldsOnPack);
        }
        // Zero means no prefill and skips the range, whose low end is 1; -5 is not zero and is
        // refused. The gift amount needs no such exception, because 0 lies inside its range.
        if (r.RechargeAmtCents != 0 && outside(r.RechargeAmtCents, 1)) return Fail(ErrRechargeAmtRange);
        if (outside(r.GiftAmtCents, 0)) return Fail(ErrGiftAmtRange);
        return Ok();
    }
    if (r.RechargeAmtCents != 0 || r.GiftAmtCents != 0) return Fail(ErrPackFieldsOnItem);
    if (r.NormalPriceCents != 0 && outside(r.NormalPriceCents, 1)) return Fail(ErrNormalPriceRange);
    if (outside(r.MemberPriceCents, 0)) return Fail(ErrMemberPriceRange);
    if (!r.ColorKey.empty() && !IsColorKey(r.ColorKey)) return Fail(ErrColorKey);
    return Ok();
}

const std::string& MainPageDescription() {
    // Built on the first call and kept for the life of the program, which makes the returned
    // reference lasting. The true passed to JoinPageKeys gives a shorter list than the one in the
    // error for an unknown page: employees is left out here yet accepted as a page.
    static const std::string text =
        "打开/唤起禾岚主窗口（不修改任何数据），并可切到指定功能页面：page 取" + JoinPageKeys("/", true) +
        "；不传 page 只打开主窗口。page=settings 打开的是系统设置独立窗口，可用 settingsTab 选中设置分区（含 connector AI "
        "连接器）。page=items 或 packs 且 action=create 时可打开新增表单并预填：name、金额字段（单位分）、colorKey、remark。"
        "表单只预填、不保存，最后由店员核对后提交；若新增表单此前已打开，不会覆盖正在填写的内容。除 settings（独立窗口）外只能"
        "打开主窗口页面；收银台、充值、会员详情等独立窗口请用对应的 open_* 工具。";
    return text;
}

template <class In, class F>
Tool WindowTool(ToolText text, F handler) {
    // Replaces whatever failure text the caller put in, so the window tools share one.
    text.failure = kWindowFailure;
    return DeclareTool<In, OpenWindowOutput>(text, kWindowHints, std::move(handler));
}

}  // namespace

Result<OpenWindowOutput> OpenWindow(Toolset& ts, std::string_view tool, const base::Context& ctx,
                                    const WindowRequest& request) {
    TL_CHECK(ts.Precheck());
    // Fetched anew on each call, so an opener installed or removed later counts from the next
    // call. Holding the shared_ptr keeps this one alive while Open runs.
    std::shared_ptr<Opener> opener = ts.Owner().WindowOpener();
    if (!opener) return Fail(ErrNoOpener);
    // Started after the precheck and the opener lookup, so the logged time covers Open alone.
    // Calls refused above leave no line from here.
    const auto start = std::chrono::steady_clock::now();
    Result<WindowResult> opened = opener->Open(ctx, request);
    // Logged before the early return, so a failed opening gets its line too; a null error marks
    // success.
    ts.LogCall(tool, start, opened ? nullptr : &opened.error());
    if (!opened) return Fail(opened.error());
    return OpenWindowOutput{std::move(opened->Window), std::move(opened->Message)};
}

::tellam::Status ValidateMemberCreatePrefill(Toolset& ts, const base::Context& ctx, const MemberCreatePrefill& p) {
    // The first failing check decides the message. An empty field counts as not given and passes.
    if (!p.Phone.empty() && !IsPhone(p.Phone)) return Fail(ErrPrefillPhone);
    if (CodePointCount(p.Nickname) > kMaxNicknameChars) return Fail(ErrPrefillNickname);
    if (!p.Gender.empty() && p.Gender != "male" && p.Gender != "female" && p.Gender != "secret") {
        return Fail(ErrPrefillGender);
    }
    // Only whether the date parses matters: the parsed value is dropped, and ParseDate's own error
    // gives way to ErrPrefillBirthday.
    if (!p.Birthday.empty() && !ParseDate(p.Birthday, "生日")) return Fail(ErrPrefillBirthday);
    if (CodePointCount(p.Remark) > kMaxRemarkChars) return Fail(ErrRemarkTooLong);
    if (CodePointCount(p.Prefill) > kMaxPrefillWordChars) return Fail(ErrPrefillWordTooLong);
    // Last because it needs the reader. Level 0 means none chosen, so a form without a level opens
    // even when no reader is installed.
    if (p.LevelID != 0) TL_CHECK(CheckLevel(ts, ctx, p.LevelID));
    return Ok();
}

Result<MainPageRequest> BuildMainPageRequest(const OpenMainPageInput& in) {
    MainPageRequest r;
    r.Page = TrimSpace(in.Page);
    r.SettingsTab = TrimSpace(in.SettingsTab);
    r.Action = TrimSpace(in.Action);
    r.Name = TrimSpace(in.Name);
    r.RechargeAmtCents = in.RechargeAmtCents;
    r.GiftAmtCents = in.GiftAmtCents;
    r.NormalPriceCents = in.NormalPriceCents;
    r.MemberPriceCents = in.MemberPriceCents;
    r.ColorKey = TrimSpace(in.ColorKey);
    r.Remark = TrimSpace(in.Remark);

    // Without a page nothing else may be given, not even action "open", which is the default when
    // a page is named.
    if (r.Page.empty()) {
        if (!r.SettingsTab.empty() || !r.Action.empty() || r.HasPrefill()) return Fail(ErrPageAlone);
        return r;
    }
    if (!FindMainPage(r.Page)) return Fail(fmt::format("页面不支持：{}；可用 {}", r.Page, JoinPageKeys("、")));
    // The tab is settled before the action, so a request wrong in both is told about the tab.
    if (!r.SettingsTab.empty()) {
        if (r.Page != "settings") return Fail(ErrTabWithoutSettings);
        if (!ResolveSettingsTab(r.SettingsTab)) {
            return Fail(fmt::format("设置标签不支持：{}；可用 {}", r.SettingsTab, JoinTabKeys("、")));
        }
    }
    // An empty action and "open" are treated alike, but the request keeps whichever was sent, so
    // the opener may see either.
    if (r.Action.empty() || r.Action == "open") {
        if (r.HasPrefill()) return Fail(ErrPrefillWithoutCreate);
        return r;
    }
    if (r.Action == "create") {
        TL_CHECK(CheckCreateForm(r));
        return r;
    }
    return Fail(ErrActionUnsupported);
}

// The action is compared exactly, without trimming or case folding: " detail" and "Detail" are
// refused. The tool's name appears twice, in its declaration and in the OpenWindow call that logs
// it, and the two must stay equal.
Tool OpenMemberWindowTool() {
    return WindowTool<OpenMemberWindowInput>(
        {"open_member_window", "打开会员窗口",
         "在本机打开某位会员的资料窗口（不修改任何数据）：action 取 detail 查看详情、edit 编辑资料、timesCardOpen "
         "给该会员开计次卡。窗口会预选该会员，后续操作由店员在窗口中完成。",
         {}},
        [](Toolset& ts, const base::Context& ctx, const OpenMemberWindowInput& in) -> Result<OpenWindowOutput> {
            WindowRequest req;
            // The action and the id are the caller's mistakes whatever the
            // desktop's state, so they are told first.
            if (in.Action == "detail") {
                req.Kind = WindowKind::MemberDetail;
            } else if (in.Action == "edit") {
                req.Kind = WindowKind::MemberEdit;
            } else if (in.Action == "timesCardOpen") {
                req.Kind = WindowKind::TimesCardOpen;
            } else {
                return Fail(ErrMemberWindowAction);
            }
            if (in.MemberID == 0) return Fail(ErrMemberIDRequired);
            req.MemberID = in.MemberID;
            return OpenWindow(ts, "open_member_window", ctx, req);
        });
}

Tool OpenCashierWindowTool() {
    return WindowTool<OpenCashierWindowInput>(
        {"open_cashier_window", "打开充值/提现/收银台",
         "在本机打开资金业务窗口（不修改任何数据）：action 取 recharge 会员充值、withdrawal 会员提现、pos "
         "收银台结账。可传会员 ID 预选会员（收银台不传即接待散客）。金额由店员在窗口中填写。",
         {}},
        [](Toolset& ts, const base::Context& ctx, const OpenCashierWindowInput& in) -> Result<OpenWindowOutput> {
            WindowRequest req;
            if (in.Action == "recharge") {
                req.Kind = WindowKind::Recharge;
            } else if (in.Action == "withdrawal") {
                req.Kind = WindowKind::Withdrawal;
            } else if (in.Action == "pos") {
                req.Kind = WindowKind::Pos;
            } else {
                return Fail(ErrCashierWindowAction);
            }
            // The member is not looked up: these windows let the operator choose.
            req.MemberID = in.MemberID;
            return OpenWindow(ts, "open_cashier_window", ctx, req);
        });
}

Tool OpenRecordWindowTool() {
    return WindowTool<OpenRecordWindowInput>(
        {"open_record_window", "打开记录详情窗口",
         "在本机打开一条业务记录的详情窗口（不修改任何数据）：kind 取 bill 消费账单、timesCard 计次卡、timedService "
         "计时服务，id 为对应记录 ID。适合在回答里说到某条记录时直接把它打开给店员看。",
         {}},
        [](Toolset& ts, const base::Context& ctx, const OpenRecordWindowInput& in) -> Result<OpenWindowOutput> {
            // The ID is checked before the kind, the reverse of the member window: kind "nope"
            // with ID 0 is told about the ID.
            if (in.ID == 0) return Fail(ErrRecordIDZero);
            WindowRequest req;
            // Each kind fills its own ID field and leaves the others at their defaults, so kind
            // "bill" with ID 4 sets BillID alone.
            if (in.Kind == "bill") {
                req.Kind = WindowKind::BillDetail;
                req.BillID = in.ID;
            } else if (in.Kind == "timesCard") {
                req.Kind = WindowKind::TimesCardDetail;
                req.CardID = in.ID;
            } else if (in.Kind == "timedService") {
                req.Kind = WindowKind::TimedServiceDetail;
                req.ServiceID = in.ID;
            } else {
                return Fail(ErrRecordKind);
            }
            return OpenWindow(ts, "open_record_window", ctx, req);
        });
}

Tool OpenMemberCreateTool() {
    return WindowTool<OpenMemberCreateInput>(
        {"open_member_create", "打开新增会员窗口",
         "在本机打开新增会员窗口（不修改任何数据），可把已知资料带进表单预填，减少店员录入。可选预填：phone（1 开头 11 "
         "位手机号）、nickname（≤50 字）、gender（male/female/secret）、birthday（YYYY-MM-DD）、levelId（先用 "
         "list_member_levels 查到等级 ID）、remark（≤255 字）。所有字段都是预填建议，窗口打开后由店员核对、补全并保存；AI "
         "连接器不会直接创建会员。若窗口此前已打开，只会唤到前台、不覆盖店员正在填写的资料。旧版 "
         "prefill（单个手机号或昵称）仍可用。",
         {}},
        [](Toolset& ts, const base::Context& ctx, const OpenMemberCreateInput& in) -> Result<OpenWindowOutput> {
            // The level check reads the database: not before the desktop
            // has a manager logged in.
            TL_CHECK(ts.Precheck());
            WindowRequest req;
            req.Kind = WindowKind::MemberCreate;
            // A reference into the request, so the values validated below are the very ones the
            // opener receives.
            MemberCreatePrefill& p = req.CreatePrefill;
            p.Phone = TrimSpace(in.Phone);
            p.Nickname = TrimSpace(in.Nickname);
            p.Gender = TrimSpace(in.Gender);
            p.Birthday = TrimSpace(in.Birthday);
            p.LevelID = in.LevelID;
            p.Remark = TrimSpace(in.Remark);
            p.Prefill = TrimSpace(in.Prefill);
            TL_CHECK(ValidateMemberCreatePrefill(ts, ctx, p));
            return OpenWindow(ts, "open_member_create", ctx, req);
        });
}

Tool OpenMainPageTool() {
    return WindowTool<OpenMainPageInput>(
        {"open_main_page", "打开主界面页面", MainPageDescription(), {}},
        [](Toolset& ts, const base::Context& ctx, const OpenMainPageInput& in) -> Result<OpenWindowOutput> {
            // Placed ahead of the page checks, so a caller refused by the precheck hears that
            // first, even with an unknown page.
            TL_CHECK(ts.Precheck());
            WindowRequest req;
            req.Kind = WindowKind::MainPage;
            req.MainPage = TL_TRY(BuildMainPageRequest(in));
            return OpenWindow(ts, "open_main_page", ctx, req);
        });
}

}  // namespace tellam::infra::connector
