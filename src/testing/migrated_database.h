#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link; the repository, service and controller tests do.

#include <gtest/gtest.h>

#include <string>

#include "infra/logger/logger.h"
#include "model/migrate.h"
#include "testing/test_database.h"

namespace tellam::testing {

// The password account 1 ("admin") is seeded with in test databases.
inline constexpr const char* kTestInitialPassword = "init-pass-1";

// A fresh database with the program's schema and seed rows (account 1, the
// store row). Leaves `skipReason` set when the engine is not available and
// fails the test when the migration fails.
inline TestDatabase OpenMigratedDatabase(Engine engine) {
    TestDatabase t = OpenTestDatabase(engine);
    if (!t.db) return t;
    model::MigrateOptions options;
    options.initialPassword = kTestInitialPassword;
    // Without the server-wide migration lock: each test has a database of its
    // own, and tests running side by side would only queue for the lock.
    if (auto st = model::AutoMigrate(*t.db, infra::logger::NewDiscard(), base::SystemClock(), options); !st) {
        ADD_FAILURE() << "migrate: " << st.error().Text();
        t.db.reset();
    }
    return t;
}

// A test on a fresh migrated database of the engine it is instantiated for.
// A derived SetUp calls this one first and returns when `Ready()` is false.
class MigratedDatabaseTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        tdb_ = OpenMigratedDatabase(GetParam());
        if (!tdb_.skipReason.empty()) GTEST_SKIP() << tdb_.skipReason;
        ASSERT_TRUE(tdb_.db);
    }
    bool Ready() const { return tdb_.db && !IsSkipped() && !HasFatalFailure(); }

    TestDatabase tdb_;
};

// Instantiates a value-parameterised suite once per engine.
#define TL_INSTANTIATE_FOR_ENGINES(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                     \
                             ::testing::Values(::tellam::testing::Engine::SQLite,                \
                                               ::tellam::testing::Engine::MySQL),                \
                             [](const auto& info) { return std::string(::tellam::testing::EngineName(info.param)); })

}  // namespace tellam::testing
