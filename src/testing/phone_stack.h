/*
 * Repositories over one database and clock are built first, services are layered on them, and the
 * adapted services go into `deps`, which is bound to the router last. A test then usually adds an
 * account with AddAccount, gets a cookie value from LogIn and passes that value to Call for later
 * requests. LogIn itself goes through Call, so it takes the same route as any other request.
 * AddAccount skips the router and works on the admin service and repository directly. Failures
 * inside the helpers are recorded as non-fatal test failures, so the caller carries on with an id
 * or cookie that may be empty.
 */
#pragma once

// Header only: it reaches up to the controllers, which the testing library
// itself does not link; the controller tests and the benchmarks do.
//
// The phone API's routes over the program's real services of one database,
// called in process as the phone server would call them, with the bill
// service also at hand for checkouts "at the desktop".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "controller/mobile/mobile_api.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/mobileweb/router.h"
#include "infra/validator/validator.h"
#include "platform/sql/db.h"
#include "repository/admin/admin_repository.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/store/store_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/admin/admin_service.h"
#include "service/bill/bill_service.h"
#include "service/catalogue/consume_item_service.h"
#include "service/gift/gift_grant_service.h"
#include "service/member/member_service.h"
#include "service/recharge/recharge_pack_service.h"
#include "service/report/dashboard_service.h"
#include "service/store/store_service.h"
#include "testing/recharge_rows.h"
#include "testing/timed_services_fake.h"

namespace tellam::testing {

// The constructor does all the wiring, so a built stack can take calls at once. Each stack makes
// its own session, ticket and idempotency stores, even when two stacks are given the same
// database.
class PhoneStack {
public:
    // `clock` must outlive the stack.
    PhoneStack(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock,
               std::shared_ptr<infra::config::Config> config,
               std::shared_ptr<infra::logger::Logger> log = infra::logger::NewDiscard()) {
        adminRepo = repository::NewAdminRepository(db, clock);
        admins = service::NewAdminService(adminRepo);
        auto members = repository::NewMemberRepository(db, clock);
        // This one bill repository is handed to the bill, dashboard, member and item services
        // below, just as `members` and `items` are shared by the services that need them.
        auto billRepo = repository::NewBillRepository(db, clock);
        auto items = repository::NewConsumeItemRepository(db, clock);
        auto gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db, clock), items, config, clock);
        // The same BillService object is adapted for the phone routes further down, so a checkout
        // made through `bills` and one made through Call run on one service. The timed services
        // come from a fake that is given the same database.
        bills = service::NewBillService(billRepo, members, items, std::make_shared<FakeTimedServiceSource>(db),
                                        repository::NewEmployeeRepository(db, clock), gifts, config, clock);
        auto v = infra::validator::New();
        // EXPECT does not stop a constructor, so a failed validator marks the test as failed and
        // building goes on. The check before `deps.validator` is set keeps the failed result from
        // being dereferenced.
        EXPECT_TRUE(v) << "validator";

        // `log` is moved from here, so later code has to read `deps.log`, as the session store
        // does; this line must stay ahead of it.
        deps.log = std::move(log);
        deps.admins = controller::AdaptAdminService(admins);
        deps.dashboard = service::AdaptDashboardService(
            service::NewDashboardService(repository::NewTradeRepository(db), billRepo, members));
        deps.stores = service::AdaptStoreService(
            service::NewStoreService(repository::NewStoreRepository(db, clock), service::LogoFiles{}));
        deps.members = service::AdaptMemberService(
            service::NewMemberService(members, repository::NewMemberLevelRepository(db, clock), billRepo, clock));
        deps.recharges = service::AdaptRechargeService(NewRechargeStack(db, clock, config));
        deps.packs = service::AdaptRechargePackService(
            service::NewRechargePackService(repository::NewRechargePackRepository(db, clock)));
        deps.items = service::AdaptConsumeItemService(service::NewConsumeItemService(items, billRepo, config));
        deps.bills = service::AdaptBillService(bills);
        if (v) deps.validator = *v;
        deps.sessions = std::make_shared<controller::SessionStore>(deps.log, clock, std::filesystem::path());
        deps.tickets = std::make_shared<controller::TicketStore>(clock);
        deps.idempotency = std::make_shared<controller::IdempotencyStore>(clock);
        // Only the address is kept, which is why the caller's clock has to live as long as the
        // stack.
        deps.clock = &clock;
        // Binding comes last because `deps` has to be filled before the routes are made from it.
        controller::BindRoutes(router, deps);
    }

    // A new account with that password; its id.
    uint64_t AddAccount(const std::string& username, const std::string& password, const std::string& role) {
        service::AdminCreateRequest in;
        in.Username = username;
        in.Password = password;
        in.Role = model::Role(role);
        // A refused Create is reported but does not return early. The lookup below still runs, so
        // a name that is already stored gives the id of the existing account.
        if (auto st = admins->Create(in, 1); !st) ADD_FAILURE() << st.error().Text();
        auto a = adminRepo->FindByUsername(username);
        // The first test asks whether the lookup worked, the second whether it found an account; 0
        // stands for a failure of either.
        return a && *a ? (*a)->ID : 0;
    }

    // The session cookie of a password login, empty when it failed.
    std::string LogIn(const std::string& username, const std::string& password) {
        auto r = Call("POST", "/api/mobile/auth/login",
                      nlohmann::json{{"username", username}, {"password", password}}.dump());
        EXPECT_EQ(r.status, 200) << r.body;
        const std::string c = r.Header("Set-Cookie").value_or("");
        // For "tl_mobile_sid=abc; Path=/" the equals sign is at 13 and the semicolon at 17, so 3
        // characters from 14 are taken: "abc". Without a semicolon the count becomes huge and
        // substr stops at the end of the text. The cookie's name is dropped because Call puts it
        // back.
        const auto eq = c.find('='), semi = c.find(';');
        return eq == std::string::npos ? "" : c.substr(eq + 1, semi - eq - 1);
    }

    // One request as the phone server hands it to the router; `path` may
    // carry a query string.
    platform::http::Response Call(std::string method, std::string path, std::string body = "",
                                  const std::string& cookie = "",
                                  std::vector<std::pair<std::string, std::string>> headers = {}) const {
        platform::http::Request req;
        req.method = std::move(method);
        // "/a?x=1" becomes path "/a" and query "x=1". The query is copied out before the path is
        // cut, and a further question mark stays in the query.
        if (auto q = path.find('?'); q != std::string::npos) {
            req.query = path.substr(q + 1);
            path.resize(q);
        }
        req.path = std::move(path);
        // The peer address is fixed, so every call looks like it comes from the same phone.
        req.peerAddress = "192.168.1.30";
        if (!body.empty()) req.headers.emplace("Content-Type", "application/json");
        if (!cookie.empty()) req.headers.emplace("Cookie", "tl_mobile_sid=" + cookie);
        // `headers` is this call's own copy, so its strings can be moved out without touching the
        // caller's.
        for (auto& [k, v] : headers) req.headers.emplace(std::move(k), std::move(v));
        req.body = std::move(body);
        platform::http::Response resp;
        router.Serve(req, resp);
        return resp;
    }

    std::shared_ptr<repository::AdminRepository> adminRepo;
    std::shared_ptr<service::AdminService> admins;
    std::shared_ptr<service::BillService> bills;  // the desktop's checkout
    controller::MobileDeps deps;
    // Declared after `deps` and therefore destroyed before it.
    infra::mobileweb::Router router;
};

}  // namespace tellam::testing
