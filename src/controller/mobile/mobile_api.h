#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "controller/mobile/idempotency.h"
#include "controller/mobile/login_limiter.h"
#include "controller/mobile/mobile_records.h"
#include "controller/mobile/session_store.h"
#include "controller/mobile/ticket_store.h"
#include "infra/logger/logger.h"
#include "infra/mobileweb/envelope.h"
#include "infra/mobileweb/router.h"
#include "infra/validator/validator.h"
#include "model/admin.h"
#include "platform/http/http.h"
#include "service/admin/admin_service.h"
#include "service/mobile/phone_service.h"

// The phone API: the JSON routes under "/api/mobile/" that the phone pages
// call. The login routes and the guard live in mobile_api.cpp, the business
// routes in phone_routes.cpp; BindRoutes registers them all.
namespace tellam::controller {

inline constexpr std::string_view kPhoneSessionCookie = "tl_mobile_sid";

// What the phone API needs of the accounts.
class MobileAdminService {
public:
    virtual ~MobileAdminService() = default;
    [[nodiscard]] virtual Result<service::AdminLoginResult> Login(std::string_view username,
                                                                  std::string_view password) const = 0;
    [[nodiscard]] virtual Result<model::Admin> GetByID(uint64_t id) const = 0;
};

std::shared_ptr<MobileAdminService> AdaptAdminService(std::shared_ptr<service::AdminService> admins);

// What the business routes' answers are built from (the phone service's
// sources), by the names the routes' callers know them by.
using service::MobileBillService;
using service::MobileConsumeItemService;
using service::MobileDashboardService;
using service::MobileMemberService;
using service::MobileRechargePackService;
using service::MobileRechargeService;
using service::MobileStoreService;

// The phone API's collaborators, handed to BindRoutes once at start-up.
struct MobileDeps {
    std::shared_ptr<infra::logger::Logger> log;
    std::shared_ptr<MobileAdminService> admins;
    std::shared_ptr<MobileDashboardService> dashboard;
    std::shared_ptr<MobileStoreService> stores;
    std::shared_ptr<MobileMemberService> members;
    std::shared_ptr<MobileRechargeService> recharges;
    std::shared_ptr<MobileRechargePackService> packs;     // null: route 8 lists nothing
    std::shared_ptr<MobileConsumeItemService> items;      // null: route 10 lists nothing
    std::shared_ptr<MobileBillService> bills;             // null: pricing and checkout answer 500
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<SessionStore> sessions;
    std::shared_ptr<TicketStore> tickets;
    // The kept answers of the money routes; null: a store of the API's own.
    std::shared_ptr<IdempotencyStore> idempotency;
    const base::Clock* clock = nullptr;  // the program's clock; required, must outlive the routes
};

// A route behind the guard sees the phone's session, renewed, and its
// account as stored now.
struct MobileCaller {
    PhoneSession session;
    model::Admin account;
};
using AuthedRoute =
    std::function<void(const infra::mobileweb::RouteRequest&, const MobileCaller&, platform::http::Response&)>;

// The request record's rules: none when they pass; 400 "VALIDATION_FAILED"
// "请求参数有误" naming the fields, or 500 when the validator itself fails.
template <class T>
std::optional<infra::mobileweb::APIError> ValidateRequest(const infra::validator::Validator& v, const T& req) {
    auto st = v.Validate(req);
    if (st) return std::nullopt;
    if (const auto* ve = st.error().template As<base::ValidationError>()) {
        auto e = infra::mobileweb::NewError(400, "VALIDATION_FAILED", "请求参数有误");
        e.Fields = ve->Errors;
        return e;
    }
    return infra::mobileweb::InternalError();
}

// The routes' shared state: the deps and the login limiter.
class MobileAPI {
public:
    explicit MobileAPI(MobileDeps deps);

    // The guard every route but the logins and the health probe sits behind.
    infra::mobileweb::RouteHandler RequireAuth(AuthedRoute route) const;

    void PasswordLogin(const infra::mobileweb::RouteRequest& r, platform::http::Response& resp);
    void TicketLogin(const infra::mobileweb::RouteRequest& r, platform::http::Response& resp);
    void Logout(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void Me(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);

    // The business routes, in the order BindRoutes registers them.
    void Home(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void Members(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void MemberDetail(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void RechargePacks(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void Recharge(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void ConsumeItems(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void Calculate(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    void Checkout(const infra::mobileweb::RouteRequest& r, const MobileCaller& c, platform::http::Response& resp);
    static void Health(const infra::mobileweb::RouteRequest& r, platform::http::Response& resp);

    const MobileDeps& Deps() const { return d_; }

private:
    void StartSession(const PhoneAccount& account, platform::http::Response& resp);
    // A money route: run once per Idempotency-Key when the phone sends one.
    void Idempotent(std::string_view route, uint64_t memberID, const infra::mobileweb::RouteRequest& r,
                    const MobileCaller& c, platform::http::Response& resp,
                    const std::function<void(platform::http::Response&)>& book);
    void RechargeBooking(uint64_t memberID, const infra::mobileweb::RouteRequest& r, const MobileCaller& c,
                         platform::http::Response& resp);
    void CheckoutBooking(const infra::mobileweb::RouteRequest& r, const MobileCaller& c,
                         platform::http::Response& resp);

    MobileDeps d_;
    service::PhoneService phone_;
    std::shared_ptr<LoginLimiter> limiter_;
};

// Registers the phone API's routes on the server's router, in their order.
void BindRoutes(infra::mobileweb::Router& api, MobileDeps deps);

}  // namespace tellam::controller
