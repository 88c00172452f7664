#include "platform/sql/db.h"

#include "platform/sql/mysql_session.h"
#include "platform/sql/pooled_db.h"
#include "platform/sql/sqlite_session.h"

namespace tellam::platform::sql {

Result<std::shared_ptr<DB>> DB::OpenSQLite(const SQLiteOptions& options) {
    if (options.target.empty()) return Fail("SQLite 数据库路径不能为空");
    // Connections are opened on first use: the file is first touched by the
    // first statement, and an encrypted open (about 160 ms of key
    // derivation) is paid once per pooled connection, not per statement.
    std::shared_ptr<WalCheckpointer> checkpoints;
    if (options.journal == SQLiteOptions::Journal::WAL && options.checkpoints.background) {
        checkpoints = std::make_shared<WalCheckpointer>(options.checkpoints);
    }
    auto pool = std::make_shared<Pool>(Dialect::SQLite, options.limits,
                                       [options, checkpoints] { return OpenSQLiteSession(options, checkpoints); });
    if (checkpoints) checkpoints->Attach(pool);
    return NewPooledDB(std::move(pool), std::move(checkpoints), std::make_shared<WriterQueue>(options.busyTimeout),
                       options.shared);
}

Result<std::shared_ptr<DB>> DB::OpenMySQL(const MySQLOptions& options) {
    TL_CHECK(CheckMySQLOptions(options));
    Zone zone = TL_TRY(Zone::Parse(options.loc));
    // Nothing is dialled here; Ping checks that the server answers.
    auto pool = std::make_shared<Pool>(Dialect::MySQL, options.limits,
                                       [options, zone] { return OpenMySQLSession(options, zone); });
    return NewPooledDB(std::move(pool));
}

}  // namespace tellam::platform::sql
