/*
 * Opens the window a connector request names and reports the outcome. Open runs OpenKind, which
 * picks the controller for the kind and asks it to show its window in front; then it writes the
 * audit line and builds the result. Main window pages take another path: OpenMainPage checks the
 * session, builds a route from the request and gives it to the opener set through
 * SetMainPageOpener. That opener is the one member changed after construction, hence the mutex
 * around it.
 */
#include "controller/connector/connector_actions.h"

#include <map>
#include <optional>
#include <utility>

#include "base/text.h"
#include "controller/connector/connector_access.h"
#include "controller/picker_query.h"
#include "infra/connector/window_pages.h"
#include "infra/connector/window_tools.h"
#include "model/enums.h"
#include "service/connector/window_outcome.h"

namespace tellam::controller {

namespace cn = infra::connector;
using cn::WindowKind;
using cn::WindowResult;

namespace {

// Account 1 is let in by its number, whatever role its session holds.
constexpr uint64_t kSuperAccount = 1;

// A number goes into a form's query only from 1 on: 0 leaves the field as
// the form has it.
void setIfPositive(std::map<std::string, std::string>& params, const char* name, int64_t value) {
    if (value >= 1) params[name] = std::to_string(value);
}

std::string CreateFormRoute(const cn::MainPage& page, const cn::MainPageRequest& r) {
    std::map<std::string, std::string> params{{"action", "create"}};
    if (!r.Name.empty()) params["name"] = r.Name;
    // The else branch stands for the card packs: buildMainPageRoute calls this only after
    // IsCreateFormPage has accepted the page. A further page with a form would need a branch of
    // its own, or it would be sent the recharge amounts.
    if (page.key == "items") {
        setIfPositive(params, "normalPriceCents", r.NormalPriceCents);
        setIfPositive(params, "memberPriceCents", r.MemberPriceCents);
        if (!r.ColorKey.empty()) params["colorKey"] = r.ColorKey;
    } else {
        setIfPositive(params, "rechargeAmtCents", r.RechargeAmtCents);
        setIfPositive(params, "giftAmtCents", r.GiftAmtCents);
    }
    if (!r.Remark.empty()) params["remark"] = r.Remark;
    // On the items page, name A with a normal price of 1200 and a member price of 0 gives the
    // page's route and "?action=create&name=A&normalPriceCents=1200"; the 0 is left out.
    return std::string(page.route) + "?" + EncodeQuery(params);
}

}  // namespace

// The checks run from the page to its details and the first failure is the one returned, so their
// order decides which message a request with several mistakes gets.
Result<std::string> buildMainPageRoute(bool superAccount, const cn::MainPageRequest& r) {
    if (r.Page.empty()) {
        // Without a page nothing may be left over: even the action "open", harmless elsewhere, is
        // refused here. The empty string returned otherwise is a valid route, not a failure.
        if (!r.SettingsTab.empty() || !r.Action.empty() || r.HasPrefill()) return Fail(cn::ErrPageAlone);
        return std::string();
    }
    const cn::MainPage* page = cn::FindMainPage(r.Page);
    if (!page) return Fail(ErrMainPageUnknown);
    if (!r.SettingsTab.empty() && r.Page != "settings") return Fail(cn::ErrTabWithoutSettings);
    // One chain covers three cases. "create" needs a page with a form; a word other than "open" is
    // refused; and the prefill test is reached just for an empty action or "open", where there is
    // no form to take the values. So name A with "open" fails, and with "create" on a form page it
    // passes.
    if (r.Action == "create") {
        if (!service::IsCreateFormPage(r.Page)) return Fail(cn::ErrCreateOnlyItemsPacks);
    } else if (!r.Action.empty() && r.Action != "open") {
        return Fail(cn::ErrActionUnsupported);
    } else if (r.HasPrefill()) {
        return Fail(cn::ErrPrefillWithoutCreate);
    }
    if (r.Page == "settings" && !r.SettingsTab.empty()) {
        auto tab = cn::ResolveSettingsTab(r.SettingsTab);
        if (!tab) return Fail(ErrSettingsTabUnknown);
        // Resolving the tab serves to check it and to read superOnly; the route below still
        // carries the name as it was given, percent-encoded.
        if (tab->tab->superOnly && !superAccount) return Fail(ErrFounderOnlyTab);
        return "/settings?tab=" + base::PercentEncode(r.SettingsTab, true);
    }
    if (r.Action == "create") return CreateFormRoute(*page, r);
    return std::string(page->route);
}

ConnectorActions::ConnectorActions(std::shared_ptr<MemberController> member, std::shared_ptr<BillController> bill,
                                   std::shared_ptr<RechargeController> recharge,
                                   std::shared_ptr<WithdrawalController> withdrawal,
                                   std::shared_ptr<TimesCardController> times,
                                   std::shared_ptr<TimedServiceController> timed,
                                   std::shared_ptr<const infra::session::SessionManager> sessions,
                                   std::shared_ptr<infra::logger::Logger> log)
    : member_(std::move(member)),
      bill_(std::move(bill)),
      recharge_(std::move(recharge)),
      withdrawal_(std::move(withdrawal)),
      times_(std::move(times)),
      timed_(std::move(timed)),
      sessions_(std::move(sessions)),
      log_(std::move(log)) {}

// May be called while requests are being served: the lock keeps OpenMainPage from copying a
// half-assigned function. Until it has been called, main page requests fail as not ready.
void ConnectorActions::SetMainPageOpener(MainPageOpener opener) {
    std::lock_guard lock(mu_);
    mainPage_ = std::move(opener);
}

Result<WindowResult> ConnectorActions::Open(const base::Context&, const cn::WindowRequest& request) {
    // TL_CHECK returns on failure, so the audit line and the outcome below stand for windows whose
    // opening succeeded.
    TL_CHECK(OpenKind(request));
    audit(request);
    return service::WindowOutcome(request);
}

Status ConnectorActions::OpenKind(const cn::WindowRequest& r) const {
    // Every controller is there in the program; a build without one has
    // no window to show.
    auto need = [](const auto& c) -> Status { return c ? Ok() : Fail(ErrAppNotReady); };
    switch (r.Kind) {
        case WindowKind::MemberDetail:
            TL_CHECK(need(member_));
            return member_->ShowDetailWindow(r.MemberID, Present::Yes);
        case WindowKind::MemberEdit:
            TL_CHECK(need(member_));
            return member_->ShowEditWindow(r.MemberID, Present::Yes);
        case WindowKind::MemberCreate: {
            TL_CHECK(need(member_));
            const cn::MemberCreatePrefill& p = r.CreatePrefill;
            // An empty gender stays unset rather than becoming a Gender made from an empty text.
            std::optional<model::Gender> gender;
            if (!p.Gender.empty()) gender = model::Gender(p.Gender);
            MemberCreatePrefill prefill{p.Phone, p.Nickname, gender, p.Birthday, p.LevelID, p.Remark, p.Prefill};
            // The values are suggestions: an open form keeps what the operator typed.
            return member_->ShowCreateWindow(Present::Yes, prefill, ReopenForm::Keep);
        }
        // times_ serves two kinds: this one is found by the member, TimesCardDetail further down
        // by the card.
        case WindowKind::TimesCardOpen:
            TL_CHECK(need(times_));
            return times_->ShowCardWindow(r.MemberID, Present::Yes);
        case WindowKind::Recharge:
            TL_CHECK(need(recharge_));
            return recharge_->ShowRechargeWindow(r.MemberID, Present::Yes);
        case WindowKind::Withdrawal:
            TL_CHECK(need(withdrawal_));
            return withdrawal_->ShowWithdrawalWindow(r.MemberID, Present::Yes);
        case WindowKind::Pos: {
            TL_CHECK(need(bill_));
            PosOpening opening;
            opening.present = Present::Yes;
            opening.MemberID = r.MemberID;
            return bill_->Windows()->OpenPos(opening);
        }
        case WindowKind::BillDetail:
            TL_CHECK(need(bill_));
            return bill_->Windows()->ShowDetailWindow(r.BillID, Present::Yes);
        case WindowKind::TimesCardDetail:
            TL_CHECK(need(times_));
            return times_->ShowDetailWindow(r.CardID, Present::Yes);
        case WindowKind::TimedServiceDetail:
            TL_CHECK(need(timed_));
            return timed_->ShowDetailWindow(r.ServiceID, Present::Yes);
        case WindowKind::MainPage: return OpenMainPage(r.MainPage);
    }
    // Reached when Kind holds a value outside the cases above. The switch has no default, so a
    // compiler can warn about a kind added without a case.
    return Fail(ErrUnsupportedWindow);
}

Status ConnectorActions::OpenMainPage(const cn::MainPageRequest& request) const {
    // A missing session manager is treated like nobody being logged in. The role is read from the
    // session here, not from the stored account.
    const std::optional<infra::session::Session> s = sessions_ ? sessions_->Current() : std::nullopt;
    if (!s) return Fail(ErrConnectorLogin);
    const bool superAccount = s->AdminID == kSuperAccount;
    if (!superAccount && s->Role != "manager") return Fail(ErrConnectorManagerOnly);
    MainPageOpener open;
    {
        // The opener is copied under the lock and called after it is released, so a slow window
        // does not block SetMainPageOpener, and an opener that calls it cannot deadlock.
        std::lock_guard lock(mu_);
        open = mainPage_;
    }
    // Calling an empty std::function would throw, so the missing opener is turned into an error
    // first.
    if (!open) return Fail(ErrMainPageOpenerNotReady);
    // A request that yields no route returns its error here, before the main window is touched.
    const std::string route = TL_TRY(buildMainPageRoute(superAccount, request));
    return open(route);
}

// Records the ids and page choices but not the prefilled values, just whether a main page form had
// some. For a new member's window hasPrefill is false even when values were sent, because the flag
// looks at main page requests alone. An adminId of 0 is written when there is no session manager.
void ConnectorActions::audit(const cn::WindowRequest& r) const {
    const bool mainPage = r.Kind == WindowKind::MainPage;
    const uint64_t adminID = sessions_ ? sessions_->ID() : 0;
    log_->Info("连接器打开窗口", {{"kind", std::string(cn::WindowKindText(r.Kind))},
                                  {"memberId", r.MemberID},
                                  {"billId", r.BillID},
                                  {"cardId", r.CardID},
                                  {"serviceId", r.ServiceID},
                                  {"page", r.MainPage.Page},
                                  {"settingsTab", r.MainPage.SettingsTab},
                                  {"action", r.MainPage.Action},
                                  {"hasPrefill", mainPage && r.MainPage.HasPrefill()},
                                  {"adminId", adminID}});
}

std::shared_ptr<ConnectorActions> NewConnectorActions(
    std::shared_ptr<MemberController> member, std::shared_ptr<BillController> bill,
    std::shared_ptr<RechargeController> recharge, std::shared_ptr<WithdrawalController> withdrawal,
    std::shared_ptr<TimesCardController> times, std::shared_ptr<TimedServiceController> timed,
    std::shared_ptr<const infra::session::SessionManager> sessions, std::shared_ptr<infra::logger::Logger> log) {
    // The arguments are moved in the constructor's order.
    return std::make_shared<ConnectorActions>(std::move(member), std::move(bill), std::move(recharge),
                                              std::move(withdrawal), std::move(times), std::move(timed),
                                              std::move(sessions), std::move(log));
}

}  // namespace tellam::controller
