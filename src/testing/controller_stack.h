#pragma once

// Header only, for the controller tests: everything a bound service of the
// store administration needs, over a fresh migrated database, with the
// session file in a temporary folder and every emitted event recorded.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "controller/events.h"
#include "base/clock.h"
#include "controller/guard.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "infra/validator/validator.h"
#include "repository/admin/admin_repository.h"
#include "repository/store/store_repository.h"
#include "service/admin/admin_service.h"
#include "service/store/store_service.h"
#include "testing/migrated_database.h"
#include "testing/temp_dir.h"

namespace tellam::testing {

struct RecordedEvent {
    std::string name;
    nlohmann::json data;
    std::string sender;
};

struct ControllerStack {
    ScopedDataDir data;  // the uploads folder and "session.json" live here
    TestDatabase tdb;
    std::shared_ptr<infra::logger::MemorySink> logSink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(logSink);
    std::shared_ptr<repository::AdminRepository> adminRepo;
    std::shared_ptr<service::AdminService> admins;
    std::shared_ptr<service::StoreService> stores;
    std::shared_ptr<infra::session::SessionManager> session;
    std::shared_ptr<controller::Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<controller::Events> events = std::make_shared<controller::Events>();

    // False, with the test skipped (its engine is not available here) or
    // failed, when there is no stack; the fixture's SetUp returns then, and
    // GoogleTest runs no test body after a skip or a fatal failure.
    bool Open(Engine engine) {
        tdb = OpenMigratedDatabase(engine);
        if (!tdb.db) {
            if (!tdb.skipReason.empty()) {
                [&] { GTEST_SKIP() << tdb.skipReason; }();
            } else {
                [] { FAIL() << "the test database did not open"; }();
            }
            return false;
        }
        adminRepo = repository::NewAdminRepository(tdb.db, base::SystemClock());
        admins = service::NewAdminService(adminRepo);
        stores = service::NewStoreService(repository::NewStoreRepository(tdb.db, base::SystemClock()));
        session = std::make_shared<infra::session::SessionManager>(log, data.data_dir() / "session.json");
        guard = std::make_shared<controller::Guard>(session, [a = admins](uint64_t id) { return a->GetByID(id); });
        auto v = infra::validator::New();
        if (!v) {
            [&] { FAIL() << v.error().Text(); }();
            return false;
        }
        validator = *v;
        events->Attach([this](std::string name, nlohmann::json payload, std::string sender) {
            std::lock_guard lock(mu_);
            emitted_.push_back({std::move(name), std::move(payload), std::move(sender)});
        });
        return true;
    }

    std::vector<RecordedEvent> Emitted(std::string_view name) const {
        std::lock_guard lock(mu_);
        std::vector<RecordedEvent> out;
        for (const auto& e : emitted_)
            if (e.name == name) out.push_back(e);
        return out;
    }

    // A new account with the password "secret1"; its id.
    uint64_t AddAccount(const std::string& username, const std::string& role) {
        service::AdminCreateRequest in;
        in.Username = username;
        in.Password = "secret1";
        in.Role = model::Role(role);
        if (auto st = admins->Create(in, 1); !st) ADD_FAILURE() << st.error().Text();
        return (*adminRepo->FindByUsername(username))->ID;
    }

    // Logs `id` in directly, as a login would, with the account's stored role.
    void LogIn(uint64_t id) {
        auto a = admins->GetByID(id);
        ASSERT_TRUE(a) << a.error().Text();
        Ignore(
            session->Set({a->ID, a->Username, a->Nickname, a->Role.str(), std::chrono::system_clock::now()}),
            "测试只需内存中的会话，会话文件写不写得进去无关");
    }

private:
    mutable std::mutex mu_;
    std::vector<RecordedEvent> emitted_;
};

}  // namespace tellam::testing
