#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link; the repository, service and controller tests do.
//
// Members written straight into the table by its layout, for the tests of the
// areas that need a member before the member service can make one.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "model/member.h"
#include "model/record_store.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// A live member with that phone and points balance; its id (0 when the
// insert failed, which fails the test).
inline uint64_t InsertMember(platform::sql::Executor& db, std::string phone, int64_t points = 0,
                             std::string nickname = "测试会员") {
    model::Member m;
    m.Nickname = std::move(nickname);
    m.Phone = std::move(phone);
    m.Points = points;
    m.AdminID = 1;
    if (auto st = model::Insert(db, m, base::SystemClock().Now()); !st) {
        ADD_FAILURE() << "insert member: " << st.error().Text();
        return 0;
    }
    return m.ID;
}

// Marks the member deleted, as deleting it in the program does.
inline void DeleteMember(platform::sql::Executor& db, uint64_t id) {
    auto changed = model::SoftDeleteByID<model::Member>(db, id, base::SystemClock().Now());
    EXPECT_TRUE(changed && *changed == 1) << "delete member " << id;
}

// A live member with that phone and stored balance; its id.
inline uint64_t InsertMemberWithBalance(platform::sql::Executor& db, std::string phone, int64_t balance) {
    const uint64_t id = InsertMember(db, std::move(phone));
    EXPECT_TRUE(db.Exec("UPDATE `members` SET `balance` = ? WHERE `id` = ?", {balance, id})) << "member balance";
    return id;
}

// The live member as stored (an empty record, failing the test, when there
// is none).
inline model::Member StoredMember(platform::sql::Executor& db, uint64_t id) {
    auto m = model::FindByID<model::Member>(db, id);
    EXPECT_TRUE(m && *m) << "member " << id;
    return m && *m ? **m : model::Member{};
}

// The number of rows of `table`, deleted ones included.
inline int64_t CountRows(platform::sql::Executor& db, std::string_view table) {
    auto row = db.QueryRow("SELECT COUNT(*) FROM `" + std::string(table) + "`");
    EXPECT_TRUE(row && *row) << "count " << table;
    return row && *row ? (*row)->Get<int64_t>(0) : -1;
}

// The member's stored points balance.
inline int64_t StoredPoints(platform::sql::Executor& db, uint64_t id) {
    auto m = model::FindByID<model::Member>(db, id, model::Scope::WithDeleted);
    EXPECT_TRUE(m && *m) << "member " << id;
    return m && *m ? (*m)->Points : INT64_MIN;
}

}  // namespace tellam::testing
