#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link.
//
// Tables, timed services and their intervals as they stand in the database,
// for the tests of the timed-services store and rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "model/timed_service_interval.h"
#include "model/timed_service_table.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// A live table of that name; its id.
inline uint64_t InsertTimedTable(platform::sql::Executor& db, std::string name) {
    model::TimedServiceTable t;
    t.Name = std::move(name);
    if (auto st = model::Insert(db, t, base::SystemClock().Now()); !st) {
        ADD_FAILURE() << "insert table: " << st.error().Text();
        return 0;
    }
    return t.ID;
}

// The service's row whether live or voided; a default record (id 0) when there is none.
inline model::TimedService StoredTimedService(platform::sql::Executor& db, uint64_t id) {
    auto s = model::FindByID<model::TimedService>(db, id, model::Scope::WithDeleted);
    EXPECT_TRUE(s) << s.error().Text();
    return s && *s ? **s : model::TimedService{};
}

// The service's intervals, oldest first.
inline std::vector<model::TimedServiceInterval> StoredIntervals(platform::sql::Executor& db, uint64_t serviceID) {
    auto rows = model::Select<model::TimedServiceInterval>(db, "`timed_service_id` = ?", {serviceID},
                                                           "ORDER BY `started_at` ASC, `id` ASC");
    EXPECT_TRUE(rows) << rows.error().Text();
    return rows ? *rows : std::vector<model::TimedServiceInterval>{};
}

}  // namespace tellam::testing
