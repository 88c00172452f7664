/*
 * Runs SQL over one MySQL connection with the MariaDB client library. OpenMySQLSession connects,
 * applies the session settings and hands the connection to a MySQLSession, which owns it from then
 * on. Exec and Query both go through Run, which takes a prepared statement from the cache, binds
 * the arguments, executes it and copies any wanted rows into memory; transaction commands are sent
 * as plain text. Times are converted with the session's zone in both directions. A
 * connection-level failure is remembered in `broken_`, and from then on LooksAlive and Broken
 * report the session as unusable.
 */
#include "platform/sql/mysql_session.h"

#include <poll.h>

#include <cstring>
#include <mutex>
#include <vector>

#include <fmt/format.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <errmsg.h>

#include "platform/sql/errors.h"
#include "platform/sql/stmt_cache.h"

namespace tellam::platform::sql {

namespace {

// Given to StmtCache as a template argument; the result of mysql_stmt_close is dropped.
void CloseStmt(MYSQL_STMT* s) { mysql_stmt_close(s); }

// mysql_library_init is not thread-safe, so threads opening their first sessions together wait
// here for a single call.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Connection-level failures after which the session must not be reused.
bool IsConnectionError(unsigned code) {
    switch (code) {
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_SERVER_LOST_EXTENDED:
        // Client and server no longer agree on whose turn it is to speak, so later replies could
        // not be matched to their statements.
        case CR_COMMANDS_OUT_OF_SYNC:
        case CR_CONNECTION_ERROR:
        case CR_CONN_HOST_ERROR:
        case CR_SSL_CONNECTION_ERROR:
        case CR_MALFORMED_PACKET:
            return true;
        default:
            return false;
    }
}

// The operator's words for what the server or the client library reported;
// their own text names internals ("Lost connection to server at 'handshake:
// …'") and stays in the log.
const char* ReasonOf(unsigned code) {
    switch (code) {
        case CR_CONNECTION_ERROR:
        case CR_CONN_HOST_ERROR:
        case CR_IPSOCK_ERROR:
        case CR_UNKNOWN_HOST:
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_SERVER_LOST_EXTENDED:
        case CR_SERVER_HANDSHAKE_ERR:
        case CR_MALFORMED_PACKET:
        case CR_COMMANDS_OUT_OF_SYNC: return "无法连接数据库服务器";
        case CR_SSL_CONNECTION_ERROR: return "无法与数据库服务器建立加密连接";
        case ER_ACCESS_DENIED_ERROR:
        case ER_ACCESS_DENIED_NO_PASSWORD_ERROR: return "数据库用户名或密码不正确";
        case ER_DBACCESS_DENIED_ERROR:
        case ER_TABLEACCESS_DENIED_ERROR:
        case ER_SPECIFIC_ACCESS_DENIED_ERROR: return "数据库用户没有所需的权限";
        case ER_BAD_DB_ERROR: return "数据库不存在";
        case ER_CON_COUNT_ERROR:
        case ER_TOO_MANY_USER_CONNECTIONS: return "数据库服务器的连接数已满";
        case ER_UNKNOWN_CHARACTER_SET:
        case ER_UNKNOWN_COLLATION: return "数据库服务器不支持所需的字符集";
        case ER_NO_SUCH_TABLE: return "数据表不存在";
        case ER_BAD_FIELD_ERROR: return "数据表缺少字段";
        case ER_DATA_TOO_LONG: return "数据超出了字段长度";
        case ER_DISK_FULL:
        case ER_RECORD_FILE_FULL: return "数据库服务器磁盘已满";
        case ER_OUTOFMEMORY:
        case ER_OUT_OF_RESOURCES: return "数据库服务器资源不足";
        case ER_QUERY_INTERRUPTED:
        case ER_STATEMENT_TIMEOUT: return "数据库操作被中断或超时";
        case ER_OPTION_PREVENTS_STATEMENT:
        case ER_READ_ONLY_MODE: return "数据库服务器处于只读状态";
        default: return "数据库服务器报告错误";
    }
}

// "<reason>（MySQL 错误 <code>）": the code stays in sight for support.
std::string Reason(unsigned code) { return fmt::format("{}（MySQL 错误 {}）", ReasonOf(code), code); }

// Used as error detail only, which keeps the server's own words out of the text shown to users.
std::string EngineText(unsigned code, const char* msg) { return fmt::format("MySQL {}: {}", code, msg); }

// MySQL 8's answer to a NOWAIT lock that is held (MariaDB's headers lack the
// name).
constexpr unsigned kLockNoWait = 3572;

// Sorts a code into the kinds callers test for: duplicate key, busy, or a general failure worded
// by Reason. Time-out and deadlock both give ErrBusy, though InnoDB undoes the whole transaction
// on a deadlock and by default just the statement on a lock time-out.
Error EngineError(unsigned code, const char* msg) {
    switch (code) {
        case ER_DUP_ENTRY:
        case ER_DUP_ENTRY_WITH_KEY_NAME:
            return EngineFailure(ErrDuplicateKey, EngineText(code, msg));
        case ER_LOCK_WAIT_TIMEOUT:  // also MariaDB's answer to NOWAIT
        case ER_LOCK_DEADLOCK:
        case kLockNoWait:
            return EngineFailure(ErrBusy, EngineText(code, msg));
        default:
            return EngineFailure(Reason(code), EngineText(code, msg));
    }
}

// Character set and collation names are spliced into SET NAMES, so only
// plain names pass.
bool IsPlainName(std::string_view s) {
    // Empty is refused as well, so where empty means "not set" the caller has to test for that
    // first, as CheckMySQLOptions does for the collation.
    if (s.empty() || s.size() > 64) return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Rounds up, because the settings it feeds take whole seconds: 1500 ms gives 2, and 500 ms gives 1
// where plain division would give 0.
unsigned Seconds(std::chrono::milliseconds d) { return static_cast<unsigned>((d.count() + 999) / 1000); }

// Types whose values fit one 64-bit slot; the client library widens the smaller ones. DECIMAL is
// left out because it could lose digits, and is read as text.
bool IsIntegerType(enum_field_types t) {
    switch (t) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            return true;
        default:
            return false;
    }
}

// A DATE is read like a DATETIME with its time at midnight. TIME is absent, as it holds no date to
// build a point in time from.
bool IsDateTimeType(enum_field_types t) {
    return t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP || t == MYSQL_TYPE_DATE;
}

// Buffers the parameters of one statement run.
struct ParamBinds {
    // The binds hold raw pointers into the vectors below and into the strings of `args`. The
    // vectors get their full size in the constructor and must not grow afterwards, and both this
    // object and `args` have to live until mysql_stmt_execute has returned.
    std::vector<MYSQL_BIND> binds;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<MYSQL_TIME> times;
    // char and not bool: a bind needs the address of an element, which std::vector<bool> cannot
    // give.
    std::vector<char> flags;

    ParamBinds(const Args& args, const Zone& zone)
        : binds(args.size()), ints(args.size()), doubles(args.size()), times(args.size()), flags(args.size()) {
        std::memset(binds.data(), 0, binds.size() * sizeof(MYSQL_BIND));
        for (size_t i = 0; i < args.size(); ++i) {
            MYSQL_BIND& b = binds[i];
            const auto& s = args[i].storage();
            if (std::holds_alternative<std::monostate>(s)) {
                b.buffer_type = MYSQL_TYPE_NULL;
            } else if (const auto* x = std::get_if<int64_t>(&s)) {
                ints[i] = *x;
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &ints[i];
            } else if (const auto* x = std::get_if<uint64_t>(&s)) {
                // The slot is signed but keeps the same 64 bits, and `is_unsigned` makes the
                // server read them correctly: 18446744073709551615 is stored as -1 and still
                // arrives as the large number.
                ints[i] = static_cast<long long>(*x);
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &ints[i];
                b.is_unsigned = 1;
            } else if (const auto* x = std::get_if<std::string>(&s)) {
                b.buffer_type = MYSQL_TYPE_STRING;
                // The field is not const because results use it too; for a parameter the library
                // only reads from it. The length is passed separately, so a zero byte inside the
                // string does not end it.
                b.buffer = const_cast<char*>(x->data());
                b.buffer_length = x->size();
            } else if (const auto* x = std::get_if<TimePoint>(&s)) {
                CivilTime c = zone.ToCivil(*x);
                MYSQL_TIME& t = times[i];
                std::memset(&t, 0, sizeof t);
                t.year = static_cast<unsigned>(c.year);
                t.month = static_cast<unsigned>(c.month);
                t.day = static_cast<unsigned>(c.day);
                t.hour = static_cast<unsigned>(c.hour);
                t.minute = static_cast<unsigned>(c.minute);
                t.second = static_cast<unsigned>(c.second);
                // DATETIME(3) keeps milliseconds; cut here so that both
                // MySQL (which rounds) and MariaDB (which cuts) store the same.
                t.second_part = c.nanos / 1'000'000 * 1000;
                // `second_part` counts microseconds: 123456789 ns is cut to 123 ms and stored as
                // 123000.
                t.time_type = MYSQL_TIMESTAMP_DATETIME;
                b.buffer_type = MYSQL_TYPE_DATETIME;
                b.buffer = &t;
            } else if (const auto* x = std::get_if<bool>(&s)) {
                flags[i] = *x ? 1 : 0;
                b.buffer_type = MYSQL_TYPE_TINY;
                b.buffer = &flags[i];
            } else if (const auto* x = std::get_if<double>(&s)) {
                doubles[i] = *x;
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &doubles[i];
            }
        }
    }
};

// Buffers the columns of one result.
struct ResultBinds {
    // Tells Read which buffer holds a column's value. Every fetch writes to the same buffers, so
    // Read has to copy a row's values out before the next fetch. As in ParamBinds, the vectors
    // must not be resized once the binds point into them.
    enum class Kind { Int, Uint, Double, Time, Bytes };
    std::vector<MYSQL_BIND> binds;
    std::vector<Kind> kinds;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<MYSQL_TIME> times;
    std::vector<std::vector<char>> bytes;
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls;

    ResultBinds(MYSQL_FIELD* fields, unsigned n)
        : binds(n), kinds(n), ints(n), doubles(n), times(n), bytes(n), lengths(n), nulls(n) {
        std::memset(binds.data(), 0, binds.size() * sizeof(MYSQL_BIND));
        for (unsigned i = 0; i < n; ++i) {
            MYSQL_BIND& b = binds[i];
            const MYSQL_FIELD& f = fields[i];
            b.is_null = &nulls[i];
            b.length = &lengths[i];
            if (IsIntegerType(f.type)) {
                kinds[i] = (f.flags & UNSIGNED_FLAG) != 0 ? Kind::Uint : Kind::Int;
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &ints[i];
                b.is_unsigned = kinds[i] == Kind::Uint ? 1 : 0;
            } else if (f.type == MYSQL_TYPE_FLOAT || f.type == MYSQL_TYPE_DOUBLE) {
                kinds[i] = Kind::Double;
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &doubles[i];
            } else if (IsDateTimeType(f.type)) {
                kinds[i] = Kind::Time;
                b.buffer_type = MYSQL_TYPE_DATETIME;
                b.buffer = &times[i];
            } else {
                // Texts, DECIMAL (SUM over integers), JSON, BLOB, TIME: bytes.
                kinds[i] = Kind::Bytes;
                // `max_length` is the longest value this column has in the stored result. It is
                // filled in only because Prepare sets STMT_ATTR_UPDATE_MAX_LENGTH and
                // mysql_stmt_store_result has run before this constructor. The minimum of 1 gives
                // the bind a real buffer even when every value is empty or NULL.
                bytes[i].resize(std::max<unsigned long>(f.max_length, 1));
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = bytes[i].data();
                b.buffer_length = bytes[i].size();
            }
        }
    }

    Value Read(unsigned i, const Zone& zone) const {
        // Tested first, since for a NULL the buffer may still hold the previous row's value.
        if (nulls[i]) return Value();
        switch (kinds[i]) {
            case Kind::Int:
                return Value(static_cast<int64_t>(ints[i]));
            case Kind::Uint:
                return Value(static_cast<uint64_t>(ints[i]));
            case Kind::Double:
                return Value(doubles[i]);
            case Kind::Time: {
                const MYSQL_TIME& t = times[i];
                if (t.year == 0 && t.month == 0 && t.day == 0) return Value();  // the zero date
                CivilTime c;
                c.year = static_cast<int>(t.year);
                c.month = static_cast<int>(t.month);
                c.day = static_cast<int>(t.day);
                c.hour = static_cast<int>(t.hour);
                c.minute = static_cast<int>(t.minute);
                c.second = static_cast<int>(t.second);
                // Microseconds to nanoseconds: 123000 becomes 123000000.
                c.nanos = static_cast<uint32_t>(t.second_part * 1000);
                return Value(zone.FromCivil(c));
            }
            case Kind::Bytes:
                // `lengths` holds the value's full length, which may exceed what was copied; the
                // smaller of the two keeps the read inside the buffer.
                return Value(std::string(bytes[i].data(), std::min<size_t>(lengths[i], bytes[i].size())));
        }
        return Value();
    }
};

class MySQLSession final : public Session {
public:
    // Takes over `m`: the destructor closes it.
    MySQLSession(MYSQL* m, Zone zone) : m_(m), zone_(zone) {}
    ~MySQLSession() override {
        // The statements belong to the connection and must be closed while it exists. Left to its
        // own destructor, `cache_` would be emptied only after mysql_close.
        cache_.Clear();
        mysql_close(m_);
    }

    // Passes no place for rows, so rows a statement returns are dropped and `changed` is then 0.
    // Query is the mirror image and gets no counts.
    Result<ExecResult> Exec(std::string_view sql, const Args& args, WriteGuard) override {
        ExecResult out;
        TL_CHECK(Run(sql, args, nullptr, &out));
        return out;
    }

    Result<Rows> Query(std::string_view sql, const Args& args, WriteGuard) override {
        Rows out;
        TL_CHECK(Run(sql, args, &out, nullptr));
        return out;
    }

    // The time point is not used; how long statements wait for locks is governed by the limits
    // OpenMySQLSession sets on the connection.
    Status Begin(std::optional<std::chrono::steady_clock::time_point>) override { return Plain("START TRANSACTION"); }
    Status Commit() override { return Plain("COMMIT"); }
    Status Rollback() override { return Plain("ROLLBACK"); }

    // Makes a round trip to the server. Reconnecting is switched off, so a lost connection shows
    // as a failure here, and ConnError marks the session broken.
    Status Ping() override {
        if (mysql_ping(m_) != 0) return Fail(ConnError());
        return Ok();
    }

    // Costs no round trip, but holds only between statements, when no reply is under way.
    bool LooksAlive() override {
        if (broken_) return false;
        // An idle connection has nothing to read: readable means the server
        // closed it (time-out, restart) or sent an error packet about it.
        pollfd p{};
        p.fd = mysql_get_socket(m_);
        p.events = POLLIN;
        // poll skips a negative descriptor and returns 0, which the last line would take for a
        // healthy connection.
        if (p.fd < 0) return false;
        // The zero time-out makes this a look without waiting. Readable or hung up gives 1 and a
        // failed poll gives -1; both count as dead.
        return ::poll(&p, 1, 0) == 0;
    }

    std::optional<Error> Broken() const override { return broken_; }

private:
    Error ConnError() { return Failure(mysql_errno(m_), mysql_error(m_)); }
    Error StmtError(MYSQL_STMT* st) { return Failure(mysql_stmt_errno(st), mysql_stmt_error(st)); }

    Error Failure(unsigned code, const char* msg) {
        // On a connection set up already, its TLS layer failing is the
        // connection failing (a server that stopped answering times out
        // there), not an encrypted connection that could not be made.
        Error e = EngineError(code == CR_SSL_CONNECTION_ERROR ? CR_SERVER_LOST : code, msg);
        // Judged by the code as reported, not the one swapped in for the wording. The first
        // failure is kept, since later ones tend to be its consequences.
        if (IsConnectionError(code) && !broken_) broken_ = e;
        return e;
    }

    // Bypasses the statement cache and takes no parameters, so the text has to be complete.
    Status Plain(std::string_view sql) {
        if (mysql_real_query(m_, sql.data(), sql.size()) != 0) return Fail(ConnError());
        // Statements of this kind return no rows; drain anything regardless.
        if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
        return Ok();
    }

    Result<MYSQL_STMT*> Prepare(std::string_view sql) {
        if (MYSQL_STMT* st = cache_.Find(sql)) return st;
        MYSQL_STMT* st = mysql_stmt_init(m_);
        if (st == nullptr) return Fail(ConnError());
        my_bool update_max = 1;
        // Stays in force for as long as the statement is cached; ResultBinds sizes its byte
        // buffers from the lengths it makes available.
        mysql_stmt_attr_set(st, STMT_ATTR_UPDATE_MAX_LENGTH, &update_max);
        if (mysql_stmt_prepare(st, sql.data(), sql.size()) != 0) {
            // Read before the close, which frees the statement along with its error text.
            Error e = StmtError(st);
            mysql_stmt_close(st);
            return Fail(e);
        }
        // Reached only after a successful preparation, so a failed statement is not found again by
        // the next call.
        cache_.Put(sql, st);
        return st;
    }

    Status Run(std::string_view sql, const Args& args, Rows* rows, ExecResult* res) {
        // Runs at most twice: the second attempt returns whatever it gets, so a table altered
        // again and again cannot keep the loop going.
        for (int attempt = 0;; ++attempt) {
            MYSQL_STMT* st = TL_TRY(Prepare(sql));
            Status s = RunPrepared(st, args, rows, res);
            // After a table it reads was altered, the server asks for a new
            // preparation, or the result has other columns than the cached
            // statement knows. Only statements that return rows get the
            // latter, and running those again changes nothing.
            const unsigned code = s ? 0 : mysql_stmt_errno(st);
            if (!s && attempt == 0 && (code == ER_NEED_REPREPARE || code == CR_NEW_STMT_METADATA)) {
                // Without this Prepare would find the same outdated statement again.
                cache_.Drop(sql);
                continue;
            }
            if (!s && broken_) cache_.Drop(sql);
            return s;
        }
    }

    Status RunPrepared(MYSQL_STMT* st, const Args& args, Rows* rows, ExecResult* res) {
        const unsigned long want = mysql_stmt_param_count(st);
        // mysql_stmt_bind_param is given no array length and reads as many binds as the statement
        // has markers, so too few arguments would make it read past the end. The error is the
        // caller's and leaves the connection usable.
        if (want != args.size()) {
            return Fail(fmt::format("SQL 参数个数不符：语句需要 {} 个，提供了 {} 个", want, args.size()));
        }
        ParamBinds params(args, zone_);
        if (!args.empty() && mysql_stmt_bind_param(st, params.binds.data()) != 0) return Fail(StmtError(st));
        if (mysql_stmt_execute(st) != 0) return Fail(StmtError(st));
        // The counts are taken right after execution, because storing a result replaces the
        // affected rows with the number of rows stored.
        if (res != nullptr) {
            res->changed = static_cast<int64_t>(mysql_stmt_affected_rows(st));
            res->lastInsertId = mysql_stmt_insert_id(st);
        }
        MYSQL_RES* meta = mysql_stmt_result_metadata(st);
        // No metadata means the statement has no result set, as with a plain INSERT, so there is
        // nothing to fetch or free.
        if (meta == nullptr) return Ok();
        // Frees the result on every way out, including the early error returns, so that the cached
        // statement can be executed again.
        struct Cleanup {
            MYSQL_STMT* st;
            MYSQL_RES* meta;
            ~Cleanup() {
                mysql_stmt_free_result(st);
                mysql_free_result(meta);
            }
        } cleanup{st, meta};
        // Brings the whole result to the client. That leaves the connection free for the next
        // statement, and makes the row count and the column lengths known before the buffers are
        // sized.
        if (mysql_stmt_store_result(st) != 0) return Fail(StmtError(st));
        // For a statement with a result set the count read above is not a number of changed rows;
        // for a SELECT it is the library's -1.
        if (res != nullptr) res->changed = 0;
        if (rows == nullptr) return Ok();
        const unsigned n = mysql_num_fields(meta);
        MYSQL_FIELD* fields = mysql_fetch_fields(meta);
        rows->columns.reserve(n);
        for (unsigned i = 0; i < n; ++i) rows->columns.emplace_back(fields[i].name, fields[i].name_length);
        ResultBinds out(fields, n);
        if (mysql_stmt_bind_result(st, out.binds.data()) != 0) return Fail(StmtError(st));
        rows->rows.reserve(mysql_stmt_num_rows(st));
        for (;;) {
            int rc = mysql_stmt_fetch(st);
            if (rc == MYSQL_NO_DATA) break;
            // 1 is an error. Any other value, MYSQL_DATA_TRUNCATED included, is taken as a row.
            if (rc == 1) return Fail(StmtError(st));
            std::vector<Value> values;
            values.reserve(n);
            for (unsigned i = 0; i < n; ++i) values.push_back(out.Read(i, zone_));
            rows->rows.emplace_back(std::move(values));
        }
        return Ok();
    }

    MYSQL* m_;
    Zone zone_;
    // Set at most once and not cleared: a broken session stays broken.
    std::optional<Error> broken_;
    StmtCache<MYSQL_STMT, CloseStmt> cache_;
};

// Has to run before mysql_real_connect, since the handshake uses these options. The modes differ
// in whether encryption is enforced, whether the certificate is checked and whether the host name
// must match.
void SetTLS(MYSQL* m, const MySQLOptions& o) {
    using TLS = MySQLOptions::TLS;
    if (o.tls == TLS::Off) return;
    my_bool yes = 1, no = 0;
    mysql_optionsv(m, MARIADB_OPT_TLS_VERSION, "TLSv1.2,TLSv1.3");
    // MYSQL_OPT_SSL_ENFORCE is not set on this path, and the certificate is not checked.
    if (o.tls == TLS::Preferred) {
        mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &no);
        return;
    }
    // From here on a server without TLS makes the connection fail instead of continuing in plain
    // text.
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &yes);
    if (o.tls == TLS::Required) {
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &no);
        return;
    }
    // A CA file (or the system's roots) makes the client check the chain;
    // the server-certificate flag adds the check of the host name.
    if (!o.tlsCa.empty()) {
        mysql_optionsv(m, MYSQL_OPT_SSL_CA, o.tlsCa.c_str());
    } else {
        mysql_optionsv(m, MYSQL_OPT_SSL_CAPATH, "/etc/ssl/certs");
    }
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, o.tls == TLS::VerifyFull ? &yes : &no);
}

// One setting of a new connection; the connection is closed when it fails.
Status SetUp(MYSQL* m, const std::string& sql, std::string_view failure) {
    if (mysql_real_query(m, sql.data(), sql.size()) == 0) return Ok();
    // Code and message live in the connection, so they are copied before mysql_close frees it. The
    // caller must not touch `m` after a failure.
    Error e = Error::WithDetail(fmt::format("{}: {}", failure, Reason(mysql_errno(m))),
                                EngineText(mysql_errno(m), mysql_error(m)));
    mysql_close(m);
    return Fail(e);
}

}  // namespace

// Covers what can be judged without a server.
Status CheckMySQLOptions(const MySQLOptions& o) {
    // With that flag an UPDATE writing the value a row already holds would count 1; without it the
    // count is 0, and callers depend on that difference.
    if (o.clientFoundRows) {
        return Fail("不支持 clientFoundRows=true：本程序按实际变更的行数判断操作结果");
    }
    if (!IsPlainName(o.charset)) return Fail(fmt::format("MySQL 字符集名称无效：\"{}\"", o.charset));
    if (!o.collation.empty() && !IsPlainName(o.collation)) {
        return Fail(fmt::format("MySQL 排序规则名称无效：\"{}\"", o.collation));
    }
    if (o.unixSocket.empty() && o.host.empty()) return Fail("MySQL 服务器地址不能为空");
    // Parsed only to report a bad `loc` early; OpenMySQLSession receives its zone as an argument.
    auto zone = Zone::Parse(o.loc);
    if (!zone) return Fail(zone.error());
    return Ok();
}

// Expects options that CheckMySQLOptions accepts, because charset and collation are put into SQL
// text unquoted. Until the session object takes over, `m` is a bare pointer, so each failing step
// has to close it: the connect branch does so itself, and SetUp does it for the later ones.
Result<std::unique_ptr<Session>> OpenMySQLSession(const MySQLOptions& o, const Zone& zone) {
    InitLibrary();
    MYSQL* m = mysql_init(nullptr);
    if (m == nullptr) return Fail("连接 MySQL 失败: 内存不足");
    unsigned proto = o.unixSocket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &proto);
    // Zero or less leaves the library's own default in place; the two time-outs below work the
    // same way.
    if (o.connectTimeout.count() > 0) {
        unsigned v = Seconds(o.connectTimeout);
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &v);
    }
    if (o.readTimeout.count() > 0) {
        unsigned v = Seconds(o.readTimeout);
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &v);
    }
    if (o.writeTimeout.count() > 0) {
        unsigned v = Seconds(o.writeTimeout);
        mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &v);
    }
    // A silent reconnect would drop a transaction half-way and go on
    // outside it; a lost connection is an error and leaves the pool.
    my_bool no = 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &no);
    unsigned long packet = static_cast<unsigned long>(o.maxAllowedPacket);
    mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, o.charset.c_str());
    SetTLS(m, o);

    // No CLIENT_FOUND_ROWS: affected rows are the rows that changed.
    const unsigned long flags = 0;
    // Host and socket exclude each other: whichever is not used is passed as null. A null database
    // connects without selecting one.
    if (mysql_real_connect(m, o.unixSocket.empty() ? o.host.c_str() : nullptr, o.user.c_str(), o.password.c_str(),
                           o.database.empty() ? nullptr : o.database.c_str(), o.port,
                           o.unixSocket.empty() ? nullptr : o.unixSocket.c_str(), flags) == nullptr) {
        Error e = Error::WithDetail("连接 MySQL 失败: " + Reason(mysql_errno(m)), EngineText(mysql_errno(m), mysql_error(m)));
        mysql_close(m);
        return Fail(e);
    }
    // The connection already uses the charset through MYSQL_SET_CHARSET_NAME; this statement is
    // needed only to choose a collation other than the server's default for it.
    if (!o.collation.empty()) {
        TL_CHECK(SetUp(m, fmt::format("SET NAMES {} COLLATE {}", o.charset, o.collation), "设置 MySQL 字符集失败"));
    }
    // The first variable limits waits for InnoDB row locks, the second waits for metadata locks,
    // such as those held during ALTER TABLE. A limit of 1500 ms becomes 2 seconds for both.
    if (o.lockWaitTimeout.count() > 0) {
        const unsigned s = Seconds(o.lockWaitTimeout);
        TL_CHECK(SetUp(m, fmt::format("SET SESSION innodb_lock_wait_timeout = {}, SESSION lock_wait_timeout = {}", s, s),
                       "设置 MySQL 锁等待时间失败"));
    }
    return std::unique_ptr<Session>(std::make_unique<MySQLSession>(m, zone));
}

}  // namespace tellam::platform::sql
