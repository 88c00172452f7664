#include "model/migrate.h"

#include <algorithm>
#include <optional>

#include "base/clock.h"
#include "infra/password/password.h"
#include "model/admin.h"
#include "model/bill_total.h"
#include "model/employee_level.h"
#include "model/ledger_total.h"
#include "model/member_level.h"
#include "model/member_search.h"
#include "model/partial_index.h"
#include "model/record_store.h"
#include "model/schema_tables.h"
#include "model/store.h"
#include "model/timed_service.h"
#include "platform/sql/schema.h"

namespace tellam::model {

using platform::sql::DB;
using platform::sql::Dialect;
using platform::sql::Executor;
using platform::sql::Table;

namespace {

constexpr const char* kLockName = "tellam_migrate";

bool isMySQLDialect(const Executor& db) { return db.dialect() == Dialect::MySQL; }

// Creates missing tables and adds missing columns and indexes. A NOT NULL
// column added to an older SQLite file takes its zero value as its default
// (the SQL layer's doing), so that files with rows migrate.
Status MigrateTables(Executor& db) {
    for (const Table* table : SchemaTables()) TL_CHECK(platform::sql::MigrateTable(db, *table));
    return Ok();
}

// Indexes an earlier version made that nothing reads any more; each would
// cost every insert into its table another page.
struct LegacyIndex {
    const char* table;
    const char* name;
};
constexpr LegacyIndex kLegacyIndexes[] = {
    {"gift_grants", "udx_gift_grant_recharge_item"},
    // The whole ledger's balance change is a running total now (LedgerTotal).
    {"trades", "idx_trades_live_balance"},
    // Led by the same column, idx_bills_member_status serves every read it did.
    {"bills", "idx_bills_member_id"},
    // No read looks bills or trades up by their operator, trades by their
    // withdrawal or count card, or bill lines by their source: each cost
    // every checkout a page.
    {"bills", "idx_bills_admin_id"},
    {"bills", "idx_bills_cancel_admin_id"},
    {"trades", "idx_trades_admin_id"},
    {"trades", "idx_trades_withdrawal_id"},
    {"trades", "idx_trades_times_card_id"},
    {"bill_items", "idx_bill_item_source"},
};

Status dropLegacyIndexes(Executor& db) {
    for (const auto& index : kLegacyIndexes) {
        if (!isMySQLDialect(db)) {
            TL_TRY(db.Exec(std::string("DROP INDEX IF EXISTS ") + index.name));
        } else if (TL_TRY(platform::sql::HasIndex(db, index.table, index.name))) {
            TL_TRY(db.Exec(std::string("ALTER TABLE ") + index.table + " DROP INDEX " + index.name));
        }
    }
    return Ok();
}

Status settleZeroAmountTimedServices(Executor& db) {
    TL_TRY(db.Exec(
        "UPDATE timed_services SET settle_status = 'settled', bill_id = 0, settle_amount = 0 "
        "WHERE status = 'ended' AND settle_status = 'unsettled' AND final_amount = 0 AND deleted_at = 0"));
    return Ok();
}

Status ensureSuperAdmin(Executor& db, const std::shared_ptr<infra::logger::Logger>& log,
                        const MigrateOptions& options, TimePoint now) {
    auto existing = TL_TRY(FindByID<Admin>(db, 1, Scope::WithDeleted));
    if (existing && !existing->DeletedAt) return Ok();
    if (existing) {
        // A deleted row 1 would make the seed insert collide on the id and stop
        // every start; the program cannot do without the super account, so it
        // comes back with the password and settings it had.
        TL_TRY(db.Exec("UPDATE admins SET deleted_at = NULL, updated_at = ? WHERE id = 1", {now}));
        log->Warn("超级管理员账号已被删除，已恢复", {{"admin_id", 1}, {"username", existing->Username}});
        return Ok();
    }
    Admin admin;
    admin.ID = 1;
    admin.Username = "admin";
    admin.Nickname = "管理员";
    admin.Role = Role(Role::kManager);
    admin.Status = AdminStatus(AdminStatus::kActive);
    admin.MustChangePassword = true;
    admin.CanViewMemberContact = true;
    admin.Password = TL_TRY(infra::password::HashPassword(options.initialPassword));
    return Insert(db, admin, now);
}

Status backfillManagerContactPermission(Executor& db, bool columnExisted) {
    if (columnExisted) return Ok();
    TL_TRY(db.Exec("UPDATE admins SET can_view_member_contact = ? WHERE role = ?", {true, Role::kManager}));
    return Ok();
}

Status ensureDefaultStore(Executor& db, TimePoint now) {
    if (TL_TRY(Count<Store>(db, "`id` = 1")) > 0) return Ok();
    Store store;
    store.ID = 1;
    return Insert(db, store, now);
}

// The ledger total starts at nothing: the first balance statistics sum the
// whole ledger and move it forward. Its row must exist before any trade is
// written on MySQL, where writers and its advance meet on the row's lock.
//
// A file from before the checkpoint kept its number of trades gets it
// counted once here: every trade up to the checkpoint was committed when it
// moved, so the count is exact whatever writers do meanwhile.
Status ensureLedgerTotal(Executor& db, TimePoint now) {
    if (TL_TRY(Count<LedgerTotal>(db, "`id` = 1")) == 0) {
        LedgerTotal total;
        total.ID = 1;
        total.TradeCount = 0;
        return Insert(db, total, now);
    }
    TL_TRY(db.Exec(
        "UPDATE `ledger_totals` SET `trade_count` = (SELECT COUNT(*) FROM `trades` AS t WHERE t.`id` <= "
        "`ledger_totals`.`through_trade_id` AND t.`deleted_at` IS NULL) WHERE `id` = 1 AND `trade_count` IS NULL"));
    return Ok();
}

// The bill count starts at nothing too: the first unfiltered bill list
// counts every bill and moves it forward. Its row must exist before any
// bill is written on MySQL, for the same reason as the ledger total's.
Status ensureBillTotal(Executor& db, TimePoint now) {
    if (TL_TRY(Count<BillTotal>(db, "`id` = 1")) > 0) return Ok();
    BillTotal total;
    total.ID = 1;
    return Insert(db, total, now);
}

// `db` is the database when the migration runs statement by statement (the
// pair then gets a transaction of its own), null when `ex` already is the
// migration's transaction.
Status migrateMemberLevelLegacy(Executor& ex, DB* db) {
    if (!TL_TRY(platform::sql::HasColumn(ex, "member_levels", "score"))) return Ok();
    auto steps = [](Executor& e) -> Status {
        TL_TRY(e.Exec("UPDATE member_levels SET sort = score"));
        TL_TRY(e.Exec("ALTER TABLE member_levels DROP COLUMN score"));
        return Ok();
    };
    if (db == nullptr) return steps(ex);
    return db->WithOwnTx([&](platform::sql::Tx& tx) { return steps(tx); });
}

Status ensureDefaultMemberLevel(Executor& db, TimePoint now) {
    if (TL_TRY(Count<MemberLevel>(db)) > 0) return Ok();
    MemberLevel level;
    level.Name = "普通会员";
    level.Sort = 0;
    level.Discount = 10000;
    return Insert(db, level, now);
}

Status ensureDefaultEmployeeLevel(Executor& db, TimePoint now) {
    if (TL_TRY(Count<EmployeeLevel>(db)) > 0) return Ok();
    EmployeeLevel level;
    level.Name = "普通员工";
    return Insert(db, level, now);
}

Status ensurePartialUniqueIndexes(Executor& db) {
    for (const auto& index : PartialIndexes()) TL_CHECK(createPartialIndex(db, index));
    return Ok();
}

// The seeded rows are stamped with the one instant `now`.
Status MigrateSteps(Executor& ex, DB* db, const std::shared_ptr<infra::logger::Logger>& log,
                    const MigrateOptions& options, TimePoint now) {
    // The schema declares no foreign keys: the table descriptions carry none.
    const bool had_contact_column = TL_TRY(platform::sql::HasColumn(ex, "admins", "can_view_member_contact"));
    TL_CHECK(MigrateTables(ex));
    TL_CHECK(dropLegacyIndexes(ex));
    TL_CHECK(settleZeroAmountTimedServices(ex));
    TL_CHECK(ensureSuperAdmin(ex, log, options, now));
    TL_CHECK(backfillManagerContactPermission(ex, had_contact_column));
    TL_CHECK(ensureDefaultStore(ex, now));
    TL_CHECK(ensureLedgerTotal(ex, now));
    TL_CHECK(ensureBillTotal(ex, now));
    TL_CHECK(migrateMemberLevelLegacy(ex, db));
    TL_CHECK(ensureDefaultMemberLevel(ex, now));
    TL_CHECK(ensureDefaultEmployeeLevel(ex, now));
    TL_CHECK(EnsureMemberSearch(ex));
    return ensurePartialUniqueIndexes(ex);
}

}  // namespace

Status AutoMigrate(DB& db, const std::shared_ptr<infra::logger::Logger>& log, const base::Clock& clock,
                   const MigrateOptions& options) {
    const TimePoint now = clock.Now();
    // SQLite changes its schema inside a transaction: one transaction makes
    // the migration all or nothing, and a new file is written with one sync
    // instead of one per table and index. MySQL commits each DDL statement
    // by itself, so there the steps run one after another.
    if (!isMySQLDialect(db)) {
        // Its own: schema changes are not for a transaction other writers share.
        return db.WithOwnTx([&](platform::sql::Tx& tx) { return MigrateSteps(tx, nullptr, log, options, now); });
    }
    return MigrateSteps(db, &db, log, options, now);
}

Status Migrate(const std::shared_ptr<DB>& db, const std::shared_ptr<infra::logger::Logger>& log,
               const base::Clock& clock, const MigrateOptions& options) {
    if (!isMySQLDialect(*db)) return AutoMigrate(*db, log, clock, options);

    auto held = db->Acquire();
    if (!held) return Fail(Error::Wrap("获取数据库迁移锁连接失败", held.error()));
    auto& conn = **held;
    // Asked for one second at a time: a statement that waits longer than the
    // connection's read time-out would be taken for a server that stopped
    // answering.
    const auto patience = std::max(options.lockWait, std::chrono::seconds(1));
    std::optional<int64_t> granted;
    for (std::chrono::seconds waited{0}; granted != 1 && waited < patience; ++waited) {
        auto got = conn.QueryRow("SELECT GET_LOCK(?, 1)", {kLockName});
        if (!got) return Fail(Error::Wrap("申请数据库迁移锁失败", got.error()));
        granted = *got ? (*got)->Get<std::optional<int64_t>>(0) : std::nullopt;
    }
    if (granted != 1) {
        return Fail("等待数据库迁移锁超时：可能有另一台设备正在初始化或升级表结构，请稍后重试");
    }

    Status result = AutoMigrate(*db, log, clock, options);
    if (result) log->Info("MySQL 表结构已就绪");

    if (auto released = conn.QueryRow("SELECT RELEASE_LOCK(?)", {kLockName}); !released) {
        log->Warn("释放数据库迁移锁失败", {{"error", released.error()}});
    }
    return result;
}

}  // namespace tellam::model
