#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "controller/bill/bill_controller.h"
#include "controller/member/member_controller.h"
#include "controller/recharge/recharge_controller.h"
#include "controller/timed/timed_service_controller.h"
#include "controller/timescard/times_card_controller.h"
#include "controller/withdrawal/withdrawal_controller.h"
#include "infra/connector/hooks.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"

// The AI connector's windows: the same openers the program's own menus use,
// always bringing the window to the front, and the main window's pages
// through the desktop host. Nothing here writes data.
namespace tellam::controller {

inline const Error ErrUnsupportedWindow = Error::New("不支持打开该窗口");
inline const Error ErrMainPageOpenerNotReady = Error::New("主界面打开能力尚未就绪，请重启应用后再试");
inline const Error ErrMainPageUnknown = Error::New("页面不支持：请使用工具描述里列出的 page 值");
inline const Error ErrSettingsTabUnknown = Error::New("设置标签不支持：请使用工具描述里列出的 settingsTab 值");
inline const Error ErrFounderOnlyTab = Error::New("该设置分区仅创始人可见");

// Shows the main window and sends its page to a route ("" shows it only).
using MainPageOpener = std::function<Status(const std::string& route)>;

// The main window's route of a request, checked once more on the way:
// "" for the main window alone, the page's route, "/settings?tab=…" with
// the tab as named (the settings window resolves a section's name itself),
// or a new-item or new-pack form with its values as a query, names in
// alphabetical order and amounts only from 1 fen on. The super-account-only
// tabs need `superAccount`.
[[nodiscard]] Result<std::string> buildMainPageRoute(bool superAccount, const infra::connector::MainPageRequest& req);

class ConnectorActions final : public infra::connector::Opener {
public:
    ConnectorActions(std::shared_ptr<MemberController> member, std::shared_ptr<BillController> bill,
                     std::shared_ptr<RechargeController> recharge, std::shared_ptr<WithdrawalController> withdrawal,
                     std::shared_ptr<TimesCardController> times, std::shared_ptr<TimedServiceController> timed,
                     std::shared_ptr<const infra::session::SessionManager> sessions,
                     std::shared_ptr<infra::logger::Logger> log);

    // The window's own failure is passed on as it is, and then nothing is
    // written to the audit log.
    [[nodiscard]] Result<infra::connector::WindowResult> Open(const base::Context& ctx,
                                                              const infra::connector::WindowRequest& request) override;

    void SetMainPageOpener(MainPageOpener opener);

private:
    [[nodiscard]] Status OpenKind(const infra::connector::WindowRequest& request) const;
    [[nodiscard]] Status OpenMainPage(const infra::connector::MainPageRequest& request) const;
    void audit(const infra::connector::WindowRequest& request) const;

    std::shared_ptr<MemberController> member_;
    std::shared_ptr<BillController> bill_;
    std::shared_ptr<RechargeController> recharge_;
    std::shared_ptr<WithdrawalController> withdrawal_;
    std::shared_ptr<TimesCardController> times_;
    std::shared_ptr<TimedServiceController> timed_;
    std::shared_ptr<const infra::session::SessionManager> sessions_;
    std::shared_ptr<infra::logger::Logger> log_;
    mutable std::mutex mu_;  // guards mainPage_
    MainPageOpener mainPage_;
};

std::shared_ptr<ConnectorActions> NewConnectorActions(
    std::shared_ptr<MemberController> member, std::shared_ptr<BillController> bill,
    std::shared_ptr<RechargeController> recharge, std::shared_ptr<WithdrawalController> withdrawal,
    std::shared_ptr<TimesCardController> times, std::shared_ptr<TimedServiceController> timed,
    std::shared_ptr<const infra::session::SessionManager> sessions, std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::controller
