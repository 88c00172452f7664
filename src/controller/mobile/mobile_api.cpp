/*
 * Handles the phone logins, the session cookie and the guard, and registers the routes. A login by
 * password or ticket ends in StartSession, which creates a session and sends its ID in a cookie.
 * On later calls RequireAuth turns the cookie back into a session, reads the account again, passes
 * both to the route and renews the cookie. BindRoutes makes one MobileAPI for the handlers to
 * share, so the login counts and kept answers hold across requests.
 */
#include "controller/mobile/mobile_api.h"

#include <fmt/format.h>

#include "base/assert.h"
#include "base/text.h"
#include "model/enums.h"

namespace tellam::controller {

namespace http = platform::http;
namespace mw = infra::mobileweb;

namespace {

// Thirty days, or 2,592,000 seconds, counted again from each renewal of the cookie.
constexpr int kCookieMaxAge = 30 * 24 * 3600;

// Forwards to the concrete AdminService, so that the routes depend on just the two calls of
// MobileAdminService.
class AdminServiceAdapter final : public MobileAdminService {
public:
    explicit AdminServiceAdapter(std::shared_ptr<service::AdminService> s) : s_(std::move(s)) {}
    Result<service::AdminLoginResult> Login(std::string_view u, std::string_view p) const override {
        return s_->Login(u, p);
    }
    Result<model::Admin> GetByID(uint64_t id) const override { return s_->GetByID(id); }

private:
    std::shared_ptr<service::AdminService> s_;
};

// Plain HTTP on the shop's network: no Secure flag, no Domain.
void SetSessionCookie(http::Response& resp, const std::string& id) {
    resp.SetHeader("Set-Cookie",
                   fmt::format("{}={}; Path=/; Max-Age={}; HttpOnly; SameSite=Lax", kPhoneSessionCookie, id, kCookieMaxAge));
}

// Name and path must stay the same as in SetSessionCookie, or the browser would treat this as
// another cookie and keep the old one. Max-Age=0 makes it expire at once.
void ClearSessionCookie(http::Response& resp) {
    resp.SetHeader("Set-Cookie", fmt::format("{}=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax", kPhoneSessionCookie));
}


}  // namespace

std::shared_ptr<MobileAdminService> AdaptAdminService(std::shared_ptr<service::AdminService> admins) {
    return std::make_shared<AdminServiceAdapter>(std::move(admins));
}

// `phone_` is built from `d_`, not from `deps`, which has been moved from by then. This relies on
// `d_` being declared before `phone_` in the class.
MobileAPI::MobileAPI(MobileDeps deps)
    : d_(std::move(deps)),
      phone_({d_.dashboard, d_.stores, d_.members, d_.recharges, d_.packs, d_.items, d_.bills}) {
    // Checked before the limiter and the default store below, which are both built on a reference
    // to this clock.
    TL_ASSERT(d_.clock != nullptr);
    if (!d_.log) d_.log = infra::logger::NewDiscard();
    limiter_ = std::make_shared<LoginLimiter>(*d_.clock);
    if (!d_.idempotency) d_.idempotency = std::make_shared<IdempotencyStore>(*d_.clock);
}

// The common end of both logins. The cookie is set only once the session exists, so a failed
// Create answers with an error and no cookie.
void MobileAPI::StartSession(const PhoneAccount& account, http::Response& resp) {
    auto s = d_.sessions->Create(account);
    if (!s) {
        d_.log->Error("创建手机端会话失败", {{"error", s.error()}, {"adminId", account.ID}});
        return mw::WriteError(resp, mw::InternalError());
    }
    SetSessionCookie(resp, s->ID);
    mw::WriteOK(resp, account);
}

void MobileAPI::PasswordLogin(const mw::RouteRequest& r, http::Response& resp) {
    MobileLoginRequest req;
    if (auto e = mw::ReadJSON(r.http, req)) return mw::WriteError(resp, e);
    if (auto e = ValidateRequest(*d_.validator, req)) return mw::WriteError(resp, e);
    // The name is trimmed and lowercased for the key, so " Anna " and "anna" from one phone share
    // one count. The login itself gets the name as it was typed.
    const std::string key = r.http.peerAddress + "|" + base::AsciiLower(base::TrimSpace(req.Username));
    // Stands after the request checks, so a malformed body costs no attempt. Five attempts without
    // a success take all the places, and the sixth in the window gets 429 before its password is
    // looked at.
    if (!limiter_->Reserve(key)) {
        return mw::WriteError(resp, mw::NewError(429, "TOO_MANY_ATTEMPTS", "登录尝试过于频繁，请 5 分钟后再试"));
    }
    // The phone asks no first password change: that prompt belongs to the desktop.
    auto login = d_.admins->Login(req.Username, req.Password);
    // The failures below return before Reset, so a disabled account or an internal error uses up a
    // place just as a wrong password does.
    if (!login) {
        const Error& err = login.error();
        if (err.Is(service::ErrInvalidCredentials)) {
            return mw::WriteError(resp, mw::NewError(401, "INVALID_CREDENTIALS", err.Text()));
        }
        if (err.Is(service::ErrAccountInactive)) {
            return mw::WriteError(resp, mw::NewError(403, "ADMIN_DISABLED", err.Text()));
        }
        d_.log->Error("手机端登录失败", {{"error", err}});
        return mw::WriteError(resp, mw::InternalError());
    }
    limiter_->Reset(key);
    StartSession({login->ID, login->Username, login->Nickname, login->Role}, resp);
}

void MobileAPI::TicketLogin(const mw::RouteRequest& r, http::Response& resp) {
    MobileTicketRequest req;
    if (auto e = mw::ReadJSON(r.http, req)) return mw::WriteError(resp, e);
    if (auto e = ValidateRequest(*d_.validator, req)) return mw::WriteError(resp, e);
    auto admin_id = d_.tickets->Redeem(req.Ticket);
    if (!admin_id) return mw::WriteError(resp, mw::NewError(401, "TICKET_INVALID", "二维码已失效，请在电脑端重新生成"));
    auto a = d_.admins->GetByID(*admin_id);
    // The ticket yields only an account ID, so the account's status has to be checked here. A
    // failed lookup and an inactive account get the same answer.
    if (!a || a->Status != model::AdminStatus::kActive) {
        return mw::WriteError(resp, mw::NewError(401, "ADMIN_DISABLED", "账号不可用，请联系店长"));
    }
    StartSession({a->ID, a->Username, a->Nickname, a->Role}, resp);
}

void MobileAPI::Logout(const mw::RouteRequest&, const MobileCaller& c, http::Response& resp) {
    d_.sessions->Delete(c.session.ID);
    // Besides clearing the cookie, this header tells RequireAuth that the route ended the session,
    // so that it does not set the cookie again.
    ClearSessionCookie(resp);
    mw::WriteOK(resp, nlohmann::json::object());
}

void MobileAPI::Me(const mw::RouteRequest&, const MobileCaller& c, http::Response& resp) {
    mw::WriteOK(resp, c.session);
}

// The returned handler holds a bare `this`, so the MobileAPI must outlive it.
mw::RouteHandler MobileAPI::RequireAuth(AuthedRoute route) const {
    return [this, route = std::move(route)](const mw::RouteRequest& r, http::Response& resp) {
        auto cookie = r.http.Cookie(kPhoneSessionCookie);
        if (!cookie) return mw::WriteError(resp, mw::NewError(401, "NOT_LOGGED_IN", "请先登录"));
        auto s = d_.sessions->Get(*cookie);
        if (!s) {
            ClearSessionCookie(resp);
            return mw::WriteError(resp, mw::NewError(401, "NOT_LOGGED_IN", "登录已过期，请重新登录"));
        }
        // The account as it is now: a phone loses its rights the moment the
        // desktop switches the account off or deletes it.
        auto a = d_.admins->GetByID(s->AdminID);
        if (!a) {
            // Only an account known to be gone ends the session. After another lookup error the
            // session and cookie stay, so the phone can carry on once the cause has passed.
            if (a.error().Is(service::ErrAdminNotFound)) {
                d_.sessions->Delete(s->ID);
                ClearSessionCookie(resp);
                return mw::WriteError(resp, mw::NewError(401, "NOT_LOGGED_IN", "账号已不可用，请重新登录"));
            }
            d_.log->Error("手机端鉴权复查账号失败", {{"error", a.error()}, {"adminId", s->AdminID}});
            return mw::WriteError(resp, mw::InternalError());
        }
        if (a->Status != model::AdminStatus::kActive) {
            d_.sessions->Delete(s->ID);
            ClearSessionCookie(resp);
            return mw::WriteError(resp, mw::NewError(401, "NOT_LOGGED_IN", "账号已停用，请联系店长"));
        }
        // The session is copied because its ID is needed again below; the account is moved, as
        // nothing reads it afterwards.
        route(r, MobileCaller{*s, std::move(*a)}, resp);
        // Renewed on every authenticated answer, unless the route ended the session.
        if (!resp.Header("Set-Cookie")) SetSessionCookie(resp, s->ID);
    };
}

void BindRoutes(mw::Router& api, MobileDeps deps) {
    auto h = std::make_shared<MobileAPI>(std::move(deps));
    using Method = void (MobileAPI::*)(const mw::RouteRequest&, const MobileCaller&, http::Response&);
    // Puts a member function behind the guard. The inner lambda holds its own copy of `h`, which
    // keeps the MobileAPI alive as long as the handler exists; with a reference, it would be left
    // dangling when BindRoutes returns.
    const auto authed = [&](Method m) {
        return h->RequireAuth([h, m](const auto& r, const auto& c, auto& resp) { ((*h).*m)(r, c, resp); });
    };
    // Both logins are registered without the guard, as the phone has no session yet.
    api.Handle("POST", "/api/mobile/auth/login", [h](const auto& r, auto& resp) { h->PasswordLogin(r, resp); });
    api.Handle("POST", "/api/mobile/auth/ticket", [h](const auto& r, auto& resp) { h->TicketLogin(r, resp); });
    api.Handle("POST", "/api/mobile/auth/logout", authed(&MobileAPI::Logout));
    api.Handle("GET", "/api/mobile/me", authed(&MobileAPI::Me));
    api.Handle("GET", "/api/mobile/home", authed(&MobileAPI::Home));
    api.Handle("GET", "/api/mobile/members", authed(&MobileAPI::Members));
    api.Handle("GET", "/api/mobile/members/{id}", authed(&MobileAPI::MemberDetail));
    api.Handle("GET", "/api/mobile/recharge-packs", authed(&MobileAPI::RechargePacks));
    api.Handle("POST", "/api/mobile/members/{id}/recharge", authed(&MobileAPI::Recharge));
    api.Handle("GET", "/api/mobile/consume-items", authed(&MobileAPI::ConsumeItems));
    api.Handle("POST", "/api/mobile/bills/calculate", authed(&MobileAPI::Calculate));
    api.Handle("POST", "/api/mobile/bills/checkout", authed(&MobileAPI::Checkout));
    api.Handle("GET", "/api/mobile/health", [](const auto& r, auto& resp) { MobileAPI::Health(r, resp); });
}

}  // namespace tellam::controller
