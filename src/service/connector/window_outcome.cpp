/*
 * Turns a window request into the window's Chinese name and a sentence telling the user what to do
 * there. WindowOutcome picks the text by the kind of window and passes main window requests on to
 * MainPageOutcome, which looks at the page, the settings tab and the action. Nothing is opened
 * here and no state is kept, so the same request gives the same text. Values that are not
 * recognised get a more general text instead of an error.
 */
#include "service/connector/window_outcome.h"

#include <fmt/format.h>

#include <optional>

#include "infra/connector/window_pages.h"

namespace tellam::service {

namespace cn = infra::connector;
using cn::WindowKind;
using cn::WindowResult;

bool IsCreateFormPage(std::string_view page) { return page == "items" || page == "packs"; }

// Goes from the general to the particular. An empty or unknown page gives the plain main window
// text, and the settings page is dealt with before the create action is looked at.
WindowResult MainPageOutcome(const cn::MainPageRequest& r) {
    const cn::MainPage* page = r.Page.empty() ? nullptr : cn::FindMainPage(r.Page);
    if (!page) return {"主界面", "已打开主界面。"};
    if (page->key == "settings") {
        // A name may resolve to a tab or to a section within one. "store" names just its tab,
        // while "connector" gives the tab 外部接入 with the alias AI 连接器. An unknown name falls
        // through to the plain settings text.
        auto tab = r.SettingsTab.empty() ? std::nullopt : cn::ResolveSettingsTab(r.SettingsTab);
        if (tab && tab->alias) {
            return {std::string(page->label), fmt::format("已打开系统设置并切换到「{}」中的「{}」，请在窗口中查看。",
                                                          tab->tab->label, tab->alias->name)};
        }
        if (tab) {
            return {std::string(page->label),
                    fmt::format("已打开系统设置并切换到「{}」，请在窗口中查看。", tab->tab->label)};
        }
        return {std::string(page->label), "已打开系统设置，请在窗口中查看。"};
    }
    // Both conditions are needed: "create" on another page gets the ordinary text at the end.
    if (IsCreateFormPage(page->key) && r.Action == "create") {
        const std::string form = page->key == "items" ? "新增消费项目" : "新增充值套餐";
        return {form, fmt::format("已打开「{}」页面并弹出「{}」表单，已按请求预填已知内容，请核对后保存。"
                                  "（若表单此前已打开，原有内容保持不变，本次预填不会覆盖。）",
                                  page->label, form)};
    }
    return {std::string(page->label), fmt::format("已打开「{}」页面，请在窗口中查看。", page->label)};
}

WindowResult WindowOutcome(const cn::WindowRequest& r) {
    // Id 0 stands for no member. Only the cashier, recharge and withdrawal texts depend on it.
    const bool member = r.MemberID != 0;
    switch (r.Kind) {
        case WindowKind::Pos:
            return {"收银台", member ? "已打开收银台窗口并预选该会员，请选择项目并结账。"
                                     : "已打开收银台窗口，请选择项目并结账。"};
        case WindowKind::Recharge:
            return {"会员充值", member ? "已打开会员充值窗口并预选该会员，请输入金额并确认。"
                                       : "已打开会员充值窗口，请选择会员并填写金额。"};
        case WindowKind::Withdrawal:
            return {"会员提现", member ? "已打开会员提现窗口并预选该会员，请填写金额并确认。"
                                       : "已打开会员提现窗口，请选择会员并填写金额。"};
        case WindowKind::BillDetail: return {"账单详情", "已打开账单详情窗口，请在窗口中查看。"};
        case WindowKind::MemberEdit: return {"编辑会员资料", "已打开编辑会员资料窗口，请核对后保存。"};
        case WindowKind::MemberDetail: return {"会员详情", "已打开会员详情窗口，请在窗口中查看。"};
        case WindowKind::MemberCreate:
            // With no known values the text must not claim that anything was filled in.
            if (r.CreatePrefill.IsZero()) return {"新增会员", "已打开新增会员窗口，请填写资料并保存。"};
            return {"新增会员",
                    "已打开新增会员窗口并预填已知资料，请核对、补全后保存。（若窗口此前已打开，原有内容保持不变，本次预填不会覆盖。）"};
        case WindowKind::TimesCardOpen: return {"计次卡开卡", "已打开计次卡开卡窗口并预选该会员，请选择卡种并确认。"};
        case WindowKind::TimesCardDetail: return {"计次卡详情", "已打开计次卡详情窗口，请在窗口中查看。"};
        case WindowKind::TimedServiceDetail: return {"计时服务详情", "已打开计时服务详情窗口，请在窗口中查看。"};
        case WindowKind::MainPage: return MainPageOutcome(r.MainPage);
    }
    // Reached only by a value outside the cases above, such as a number cast to WindowKind. With
    // no default label, a compiler can warn when a new kind has no case.
    return {"窗口", "已打开窗口。"};
}

}  // namespace tellam::service
