/*
 * Turns a click on a member row into a call of one opener. AddItem ties a label, an action name
 * for the log and an opener together. At the click the row's data is parsed to an id and the
 * opener runs with it; a failure of either step goes to the log. Items appear in the order they
 * are added.
 */
#include "controller/member/member_row_menu.h"

#include <string>
#include <utility>

#include "controller/row_menu.h"

namespace tellam::controller {

namespace {

using Opener = std::function<Status(uint64_t memberID)>;

void AddItem(platform::shell::Menu& menu, std::string label, std::string action, Opener open,
             const std::shared_ptr<infra::logger::Logger>& log) {
    // The callback owns its action and opener and shares the logger, because it runs after AddItem
    // has returned.
    menu.AddText(std::move(label), [action = std::move(action), open = std::move(open),
                                    log](const platform::shell::MenuClick& click) {
        const std::string data = RowMenuData(click.context);
        auto id = RowMenuID(data);
        if (!id) {
            log->Error("member row context menu: invalid data", {{"action", action}, {"data", data}});
            return;
        }
        // An empty std::function would throw here, at the click and not at registration, so all
        // seven openers have to be set.
        if (auto st = open(*id); !st) {
            log->Error("member row context menu: action failed",
                       {{"action", action}, {"id", *id}, {"error", st.error()}});
        }
    });
}

}  // namespace

Status RegisterMemberRowContextMenu(platform::shell::App& app, MemberRowOpeners o,
                                    std::shared_ptr<infra::logger::Logger> log) {
    auto menu = platform::shell::Menu::New();
    AddItem(*menu, "会员充值", "recharge", std::move(o.recharge), log);
    AddItem(*menu, "会员提现", "withdrawal", std::move(o.withdrawal), log);
    menu->AddSeparator();
    AddItem(*menu, "编辑会员", "edit", std::move(o.edit), log);
    AddItem(*menu, "查看详情", "detail", std::move(o.detail), log);
    menu->AddSeparator();
    AddItem(*menu, "会员结账", "checkout", std::move(o.checkout), log);
    menu->AddSeparator();
    AddItem(*menu, "计次卡开卡", "times-card-open", std::move(o.timesCardOpen), log);
    AddItem(*menu, "开始计时服务", "timed-service-open", std::move(o.timedServiceOpen), log);
    return app.RegisterContextMenu(std::string(kMemberRowMenu), menu);
}

}  // namespace tellam::controller
