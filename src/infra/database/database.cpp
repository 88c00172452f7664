#include "infra/database/database.h"

#include "infra/sqlite/data_file.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "infra/sqlite/sqlite.h"
#include "platform/fs/atomic_file.h"
#include "platform/sql/dsn.h"
#include "platform/sql/zone.h"

namespace tellam::infra::database {

using platform::sql::DB;
using platform::sql::MySQLOptions;

namespace {

using namespace std::chrono_literals;

constexpr const char* kCustomTLS = "tellam-custom";

// How long one statement may wait for the server when the settings name no
// other time-out: a server that stopped answering (frozen, or its machine
// gone from the network) must not hold a call, and the operator at the
// till, for longer than a few seconds.
constexpr std::chrono::seconds kStatementWait{4};

// Every wait of a pooled connection within its read time-out: opening one
// and waiting for a free one take no longer than a statement waits for the
// server, no more callers wait than there are connections, and a lock is
// given up as busy before the read time-out would take the connection for a
// lost server.
void BoundWaits(MySQLOptions& o) {
    o.connectTimeout = std::min(o.connectTimeout, o.readTimeout);
    o.limits.waitTimeout = o.readTimeout;
    o.limits.maxWaiting = o.limits.maxOpen;
    o.lockWaitTimeout = std::max<std::chrono::milliseconds>(1s, o.readTimeout - 2s);
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}


std::string TrimmedKey(const config::Config& cfg, config::Key<config::kind::Text> key) { return Trim(cfg.Get(key)); }

// A key's value, or `fallback` when it is missing, zero or negative.
int64_t intOr(const config::Config& cfg, config::Key<config::kind::Int> key, int64_t fallback) {
    int64_t v = cfg.Get(key);
    return v > 0 ? v : fallback;
}

std::chrono::milliseconds durationOr(const config::Config& cfg, config::Key<config::kind::Duration> key,
                                     std::chrono::milliseconds fallback) {
    auto v = std::chrono::duration_cast<std::chrono::milliseconds>(cfg.Get(key));
    return v > 0ms ? v : fallback;
}

// "%q" of a text: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
                else out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The number of certificates among the PEM blocks of `pem`.
int CountCertificates(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) return 0;
    int count = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_free(cert);
        ++count;
    }
    BIO_free(bio);
    ERR_clear_error();
    return count;
}

MySQLOptions::TLS ModeOf(const std::string& name) {
    if (name == "true" || name == kCustomTLS) return MySQLOptions::TLS::VerifyFull;
    if (name == "preferred") return MySQLOptions::TLS::Preferred;
    if (name == "skip-verify") return MySQLOptions::TLS::Required;
    return MySQLOptions::TLS::Off;
}

}  // namespace

Result<std::string> DriverOf(const config::Config& cfg) {
    std::string use = base::AsciiLower(TrimmedKey(cfg, infra::config::keys::DatabaseUse));
    if (use.empty() || use == "sqlite") return std::string("sqlite");
    if (use == "mysql") return use;
    return Fail(fmt::format("database.use 取值无效：{}（只支持 sqlite 或 mysql）", Quoted(use)));
}

bool IsMySQL(const platform::sql::Executor& db) { return db.dialect() == platform::sql::Dialect::MySQL; }

Result<std::string> configuredLocation(const config::Config& cfg) {
    std::string tz = TrimmedKey(cfg, infra::config::keys::DatabaseMySQLTimezone);
    if (tz.empty() || base::AsciiLower(tz) == "local") return std::string("Local");
    if (auto zone = platform::sql::Zone::Parse(tz); !zone) {
        return Fail(Error::WithCause("database.mysql.timezone 无效：" + zone.error().Text(), zone.error()));
    }
    return tz;
}

bool dsnParamPresent(std::string_view dsn, std::string_view name) {
    size_t slash = dsn.rfind('/');
    if (slash == std::string_view::npos) return false;
    std::string_view tail = dsn.substr(slash + 1);
    size_t q = tail.find('?');
    if (q == std::string_view::npos) return false;
    std::string_view query = tail.substr(q + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        std::string_view key = pair.substr(0, pair.find('='));
        // Names are plain ASCII; a percent-escaped name is compared decoded.
        std::string decoded;
        for (size_t i = 0; i < key.size(); ++i) {
            if (key[i] == '%') {
                if (i + 2 >= key.size() || !std::isxdigit(static_cast<unsigned char>(key[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(key[i + 2]))) {
                    return false;  // a query that does not parse names nothing
                }
                decoded += static_cast<char>(std::stoi(std::string(key.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                decoded += key[i] == '+' ? ' ' : key[i];
            }
        }
        if (decoded == name) return true;
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return false;
}

Result<std::string> tlsConfigName(const config::Config& cfg, const std::string& host) {
    (void)host;  // the registered setting checks the name of the host connected to
    std::string tls = base::AsciiLower(TrimmedKey(cfg, infra::config::keys::DatabaseMySQLTLS));
    if (tls.empty() || tls == "off" || tls == "false" || tls == "disabled") return std::string();
    if (tls == "true" || tls == "verify") return std::string("true");
    if (tls == "preferred" || tls == "skip-verify") return tls;
    if (tls != "custom" && tls != "ca") {
        return Fail(fmt::format("database.mysql.tls 取值无效：{}（只支持 false / preferred / true / skip-verify / custom）",
                                Quoted(tls)));
    }
    std::string ca = TrimmedKey(cfg, infra::config::keys::DatabaseMySQLTLSCA);
    if (ca.empty()) return Fail("database.mysql.tls=custom 时必须配置 database.mysql.tlsCA");
    auto pem = platform::fs::ReadFile(ca);
    if (!pem) return Fail(Error::Wrap("读取 database.mysql.tlsCA 失败", pem.error()));
    if (CountCertificates(*pem) == 0) return Fail("database.mysql.tlsCA 不是有效的 PEM 证书文件: " + ca);
    if (auto st = platform::sql::RegisterMySQLTLS(kCustomTLS, {ca}); !st) {
        return Fail(Error::Wrap("注册 TLS 配置失败", st.error()));
    }
    return std::string(kCustomTLS);
}

Result<std::string> normalizeMySQLDSN(const config::Config& cfg, std::string_view dsn) {
    auto parsed = platform::sql::ParseMySQLDSN(dsn);
    if (!parsed) return Fail(Error::Wrap("database.dsn 无效", parsed.error()));
    MySQLOptions& o = *parsed;
    if (o.clientFoundRows) {
        return Fail("database.dsn 不支持 clientFoundRows=true（会破坏站内消息去重语义）");
    }
    // Date-time columns are always read as times: the database layer does so
    // whatever the text says, and the formatted text says parseTime=true.
    if (!dsnParamPresent(dsn, "loc")) o.loc = TL_TRY(configuredLocation(cfg));
    if (!dsnParamPresent(dsn, "charset")) o.charset = "utf8mb4";
    if (o.collation.empty()) o.collation = "utf8mb4_bin";
    // Without a read or write time-out a hung server holds a call for as long
    // as it hangs: a source that sets none gets the limits the settings give
    // a connection made from its parts.
    if (o.readTimeout <= 0ms) o.readTimeout = durationOr(cfg, infra::config::keys::DatabaseMySQLReadTimeout, kStatementWait);
    if (o.writeTimeout <= 0ms) {
        o.writeTimeout = durationOr(cfg, infra::config::keys::DatabaseMySQLWriteTimeout, kStatementWait);
    }
    return platform::sql::FormatMySQLDSN(o);
}

Result<std::string> MySQLDSN(const config::Config& cfg) {
    if (std::string dsn = TrimmedKey(cfg, infra::config::keys::DatabaseDSN); !dsn.empty()) return normalizeMySQLDSN(cfg, dsn);

    MySQLOptions o;
    o.host = TrimmedKey(cfg, infra::config::keys::DatabaseMySQLHost);
    o.user = TrimmedKey(cfg, infra::config::keys::DatabaseMySQLUser);
    o.database = TrimmedKey(cfg, infra::config::keys::DatabaseMySQLName);
    if (o.host.empty()) return Fail("database.mysql.host 不能为空");
    if (o.user.empty()) return Fail("database.mysql.user 不能为空");
    if (o.database.empty()) return Fail("database.mysql.name 不能为空");
    int64_t port = cfg.Get(infra::config::keys::DatabaseMySQLPort);
    if (port == 0) port = 3306;
    if (port < 1 || port > 65535) return Fail(fmt::format("database.mysql.port 取值无效：{}", port));
    o.port = static_cast<unsigned>(port);
    o.password = cfg.Get(infra::config::keys::DatabaseMySQLPassword);
    o.loc = TL_TRY(configuredLocation(cfg));
    o.tlsConfig = TL_TRY(tlsConfigName(cfg, o.host));
    o.tls = ModeOf(o.tlsConfig);
    if (o.tlsConfig != kCustomTLS) o.tlsConfig.clear();
    o.charset = "utf8mb4";
    o.collation = "utf8mb4_bin";
    o.connectTimeout = durationOr(cfg, infra::config::keys::DatabaseMySQLConnectTimeout, 5s);
    o.readTimeout = durationOr(cfg, infra::config::keys::DatabaseMySQLReadTimeout, kStatementWait);
    o.writeTimeout = durationOr(cfg, infra::config::keys::DatabaseMySQLWriteTimeout, kStatementWait);
    o.maxAllowedPacket = 64ull << 20;
    // Native passwords are always allowed by the client, and the pool tests
    // idle connections before it hands them out.
    return platform::sql::FormatMySQLDSN(o);
}

PoolSettings ReadPoolSettings(const config::Config& cfg, const logger::Logger& log) {
    PoolSettings p;
    p.maxOpen = static_cast<int>(std::min<int64_t>(intOr(cfg, infra::config::keys::DatabaseMySQLMaxOpenConns, 10), 1 << 20));
    if (p.maxOpen < 2) {
        log.Warn("database.mysql.maxOpenConns 小于 2，已提升为 2（启动迁移需要一条独立连接持锁）");
        p.maxOpen = 2;
    }
    int64_t idle = cfg.Get(infra::config::keys::DatabaseMySQLMaxIdleConns);
    if (idle == 0) idle = 5;
    // A negative idle limit keeps no idle connection.
    p.maxIdle = static_cast<int>(std::max<int64_t>(std::min<int64_t>(idle, p.maxOpen), -1));
    p.maxLifetime = durationOr(cfg, infra::config::keys::DatabaseMySQLConnMaxLifetime, 5min);
    p.maxIdleTime = durationOr(cfg, infra::config::keys::DatabaseMySQLConnMaxIdleTime, 2min);
    return p;
}

Result<std::shared_ptr<DB>> openMySQL(const config::Config& cfg, const std::shared_ptr<logger::Logger>& log) {
    const std::string dsn = TL_TRY(MySQLDSN(cfg));
    auto options = platform::sql::ParseMySQLDSN(dsn);
    if (!options) return Fail(Error::Wrap("打开 MySQL 连接失败", options.error()));

    const PoolSettings pool = ReadPoolSettings(cfg, *log);
    options->limits.maxOpen = pool.maxOpen;
    options->limits.maxIdle = pool.maxIdle;
    options->limits.maxLifetime = pool.maxLifetime;
    options->limits.maxIdleTime = pool.maxIdleTime;
    // The start-up check waits no longer than the connect time-out. A data
    // source given whole without a dial time-out would otherwise wait on an
    // unreachable server for as long as the system lets a connection hang.
    const auto check_limit = durationOr(cfg, infra::config::keys::DatabaseMySQLConnectTimeout, 5s);
    if (options->connectTimeout <= 0ms || options->connectTimeout > check_limit) {
        options->connectTimeout = check_limit;
    }
    BoundWaits(*options);

    auto db = DB::OpenMySQL(*options);
    if (!db) return Fail(Error::Wrap("打开 MySQL 连接失败", db.error()));
    // What the connection uses, whether it came from database.dsn or from
    // the separate keys.
    const std::string host = options->unixSocket.empty() ? options->host : options->unixSocket;
    const std::string& name = options->database;
    if (auto ping = (*db)->Ping(); !ping) {
        (*db)->Close();
        return Fail(Error::Wrap(fmt::format("连接 MySQL 失败（{}/{}）", host, name), ping.error()));
    }
    log->Info("已连接 MySQL", {{"host", host},
                               {"port", static_cast<int64_t>(options->port)},
                               {"database", name},
                               {"maxOpenConns", pool.maxOpen},
                               {"maxIdleConns", pool.maxIdle}});
    return *db;
}

void Optimize(DB& db, const logger::Logger& log) {
    if (IsMySQL(db)) return;
    // 0x10002: every table, not only those this connection has used.
    if (auto r = db.Query("PRAGMA optimize = 0x10002"); !r) {
        log.Warn("更新数据库查询统计信息失败", {{"error", r.error()}});
    }
}

void Close(DB& db, const logger::Logger& log) {
    if (!IsMySQL(db)) {
        Optimize(db, log);
        // The background checkpoint ends first, so that this one runs alone.
        db.StopCheckpoints();
        // busy = 1 when a reader or writer still held the log; the rows
        // stay in the log then, and the engine copies them on the next start.
        auto row = db.QueryRow("PRAGMA wal_checkpoint(TRUNCATE)");
        if (!row) {
            log.Warn("退出时合并数据库日志失败，数据仍在 data.db-wal 中，下次启动时合并", {{"error", row.error()}});
        } else if (*row && (*row)->Get<int64_t>(0) != 0) {
            log.Warn("退出时数据库仍在使用，日志未能完全合并，下次启动时合并");
        }
    }
    db.Close();
}

void PrepareAhead(const config::Config& cfg) {
    auto driver = DriverOf(cfg);
    if (driver && *driver == "sqlite") sqlite::DerivePageKeyAhead(sqlite::DataFile());
}

void FinishAhead() { sqlite::AwaitPageKeysAhead(); }

Result<std::shared_ptr<DB>> New(const std::shared_ptr<config::Config>& cfg, const std::shared_ptr<logger::Logger>& log) {
    const std::string driver = TL_TRY(DriverOf(*cfg));
    if (driver == "sqlite") {
        return sqlite::New(log, intOr(*cfg, infra::config::keys::DatabaseSqliteCacheSizeMB, sqlite::kDefaultCacheMiB));
    }
    return openMySQL(*cfg, log);
}

}  // namespace tellam::infra::database
