/*
 * Checks how configuration keys turn into a driver choice, a MySQL data source, a TLS name and
 * pool limits, and how New behaves with the result. Apart from the table for dsnParamPresent, the
 * tests fill a configuration store through the fixture's With and pass it to the function under
 * test. Data sources are mostly parsed back into options, so the checks compare fields instead of
 * depending on parameter order in the text. The closing tests go through New itself, and those
 * that need a running MySQL server skip themselves when none is configured.
 */
#include "infra/database/database.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/fs/atomic_file.h"
#include "platform/sql/dsn.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace tellam::infra::database {
namespace {

using platform::sql::MySQLOptions;
using Settings = std::vector<std::pair<std::string, config::Config::Value>>;

// Each test gets its own directory, log sink and logger, because GoogleTest builds a new fixture
// object per test. Nothing logged or configured in one test is therefore visible in the next.
class DatabaseConfigTest : public ::testing::Test {
protected:
    // A configuration store with the defaults and then `settings`.
    std::shared_ptr<config::Config> With(const Settings& settings) {
        // The counter gives each call a file of its own (config-0.yaml, then config-1.yaml), so
        // table tests that call With in a loop never reopen the store of an earlier case.
        auto cfg = config::Config::Open(dir_.path() / ("config-" + std::to_string(n_++) + ".yaml"));
        // ASSERT_TRUE cannot stand here: it leaves the function with a plain return, and this one
        // has to return a pointer.
        EXPECT_TRUE(cfg) << cfg.error().Text();
        for (const auto& [k, v] : settings) (*cfg)->Set(k, v);
        return *cfg;
    }
    // An unexpected success comes back as text holding the value, so a comparison with the wanted
    // message fails and prints what was returned. Calling error() directly would need a result
    // that did fail.
    std::string Failure(const Result<std::string>& r) { return r ? "(no error: " + *r + ")" : r.error().Text(); }

    testing::TempDir dir_;
    int n_ = 0;
    // Must stay declared before log_, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log_ = std::make_shared<logger::Logger>(sink_);
};

// The smallest set of keys that MySQLDSN accepts. The password holds the separators of a data
// source, '@' and ':', and outer spaces, so it shows whether formatting and parsing preserve it.
// The port is left out to reach the default.
const Settings kParts = {{"database.mysql.host", "db1"},
                         {"database.mysql.user", "shop"},
                         {"database.mysql.password", " p@ss:word "},
                         {"database.mysql.name", "tellam"}};

// Takes the base by value, so kParts itself is not changed. The additions come last, and With
// applies the pairs in this order.
Settings Plus(Settings base, const Settings& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST_F(DatabaseConfigTest, DriverOfAcceptsSQLiteAndMySQLOnly) {
    struct Case {
        std::optional<std::string> use;
        std::string want;  // "" when it fails
    };
    // nullopt leaves the key untouched while "" sets it to empty; both must end at SQLite. The
    // padded and mixed-case names pass because DriverOf trims and lower-cases before it compares.
    for (const Case& c : std::vector<Case>{{std::nullopt, "sqlite"}, {"", "sqlite"}, {"  SQLite ", "sqlite"},
                                           {"MySQL", "mysql"}, {"postgres", ""}}) {
        auto cfg = c.use ? With({{"database.use", *c.use}}) : With({});
        auto got = DriverOf(*cfg);
        if (c.want.empty()) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().Text(), "database.use 取值无效：\"postgres\"（只支持 sqlite 或 mysql）");
        } else {
            ASSERT_TRUE(got) << got.error().Text();
            EXPECT_EQ(*got, c.want);
        }
    }
}

TEST_F(DatabaseConfigTest, KeysAreRequiredInOrderAndThePortChecked) {
    struct Case {
        Settings settings;
        std::string error;
    };
    // MySQLDSN checks host, user, name, port, time zone and TLS in that order and returns at the
    // first failure, so each row satisfies the checks before the one it aims at. A name of two
    // spaces is trimmed to empty. Port -1 is refused, whereas 0 would mean 3306. "Custom" is
    // lower-cased first, then fails for lack of a CA path.
    const std::vector<Case> cases = {
        {{}, "database.mysql.host 不能为空"},
        {{{"database.mysql.host", "db1"}}, "database.mysql.user 不能为空"},
        {{{"database.mysql.host", " db1 "}, {"database.mysql.user", "u"}, {"database.mysql.name", "  "}},
         "database.mysql.name 不能为空"},
        {Plus(kParts, {{"database.mysql.port", int64_t{70000}}}), "database.mysql.port 取值无效：70000"},
        {Plus(kParts, {{"database.mysql.port", int64_t{-1}}}), "database.mysql.port 取值无效：-1"},
        {Plus(kParts, {{"database.mysql.tls", "Custom"}}), "database.mysql.tls=custom 时必须配置 database.mysql.tlsCA"},
        {Plus(kParts, {{"database.mysql.tls", "sometimes"}}),
         "database.mysql.tls 取值无效：\"sometimes\"（只支持 false / preferred / true / skip-verify / custom）"},
    };
    for (const auto& c : cases) EXPECT_EQ(Failure(MySQLDSN(*With(c.settings))), c.error);
}

TEST_F(DatabaseConfigTest, DataSourceBuiltFromKeys) {
    auto dsn = MySQLDSN(*With(kParts));
    ASSERT_TRUE(dsn) << dsn.error().Text();
    // Parsing the text again proves that the values survive formatting, which openMySQL relies on:
    // it parses this same text to get its options.
    auto o = platform::sql::ParseMySQLDSN(*dsn);
    ASSERT_TRUE(o) << o.error().Text();
    EXPECT_EQ(o->host, "db1");
    EXPECT_EQ(o->port, 3306u);
    EXPECT_EQ(o->user, "shop");
    EXPECT_EQ(o->password, " p@ss:word ");  // passwords are not trimmed
    EXPECT_EQ(o->database, "tellam");
    EXPECT_EQ(o->charset, "utf8mb4");
    EXPECT_EQ(o->collation, "utf8mb4_bin");
    EXPECT_EQ(o->loc, "Local");
    EXPECT_EQ(o->connectTimeout, std::chrono::seconds(5));
    // A server that stops answering fails a call within seconds.
    EXPECT_EQ(o->readTimeout, std::chrono::seconds(4));
    EXPECT_EQ(o->writeTimeout, std::chrono::seconds(4));
    // 64 << 20 is 67108864 bytes, or 64 MiB.
    EXPECT_EQ(o->maxAllowedPacket, 64ull << 20);
    EXPECT_EQ(o->tls, MySQLOptions::TLS::Off);
    EXPECT_FALSE(o->clientFoundRows);

    // An IPv6 address contains colons itself, so it has to be bracketed to keep the port apart.
    auto ipv6 = MySQLDSN(*With(Plus(kParts, {{"database.mysql.host", "::1"}, {"database.mysql.port", int64_t{3306}}})));
    ASSERT_TRUE(ipv6);
    EXPECT_NE(ipv6->find("tcp([::1]:3306)"), std::string::npos);
    // 65535 is the highest port the range check lets through. The other two keys replace the
    // defaults of 5s and Local.
    auto high = MySQLDSN(*With(Plus(kParts, {{"database.mysql.port", int64_t{65535}},
                                             {"database.mysql.connectTimeout", "2s"},
                                             {"database.mysql.timezone", "UTC"}})));
    ASSERT_TRUE(high);
    o = platform::sql::ParseMySQLDSN(*high);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->port, 65535u);
    EXPECT_EQ(o->connectTimeout, std::chrono::seconds(2));
    EXPECT_EQ(o->loc, "UTC");

    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "starts with". The rest of the message comes from the zone parser and is left open.
    EXPECT_EQ(Failure(MySQLDSN(*With(Plus(kParts, {{"database.mysql.timezone", "Mars/Olympus_Mons"}})))).rfind(
                  "database.mysql.timezone 无效：", 0),
              0u);
}

TEST_F(DatabaseConfigTest, WholeDataSourceIsCompletedNotRebuilt) {
    // Refused even though the source parses, since normalizeMySQLDSN checks this option right
    // after parsing.
    EXPECT_EQ(Failure(MySQLDSN(*With({{"database.dsn", "u:p@tcp(h:3306)/d?clientFoundRows=true"}}))),
              "database.dsn 不支持 clientFoundRows=true（会破坏站内消息去重语义）");
    EXPECT_EQ(Failure(MySQLDSN(*With({{"database.dsn", "u:p@tcp(h:3306)/d?timeout=forever"}}))).rfind("database.dsn 无效: ", 0),
              0u);

    // The outer spaces are trimmed, and the loc and charset written in the source win over the
    // time zone key and the utf8mb4 default.
    auto keep = MySQLDSN(*With({{"database.dsn", " u:p@tcp(h:3307)/d?loc=UTC&charset=latin1 "},
                                {"database.mysql.timezone", "+05:00"},
                                {"database.mysql.connectTimeout", "9s"}}));
    ASSERT_TRUE(keep) << keep.error().Text();
    auto o = platform::sql::ParseMySQLDSN(*keep);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->loc, "UTC");
    EXPECT_EQ(o->charset, "latin1");
    EXPECT_EQ(o->collation, "utf8mb4_bin");
    EXPECT_EQ(o->port, 3307u);
    // The data source keeps no connect time-out, but openMySQL sets one later: 0 becomes the 9s of
    // the key, and BoundWaits then lowers it to the 4s read time-out.
    EXPECT_EQ(o->connectTimeout, std::chrono::milliseconds(0));  // keys do not reach a whole source

    // With no loc in the source, the time zone key fills it in. The round trip also shows that the
    // plus sign of the offset is preserved.
    auto zone = MySQLDSN(*With({{"database.dsn", "u:p@tcp(h:3306)/d"}, {"database.mysql.timezone", "+05:00"}}));
    ASSERT_TRUE(zone);
    o = platform::sql::ParseMySQLDSN(*zone);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->loc, "+05:00");
    EXPECT_EQ(o->charset, "utf8mb4");
}

TEST_F(DatabaseConfigTest, WholeDataSourceWithoutReadOrWriteTimeOutGetsTheSettingsCap) {
    using std::chrono::milliseconds;
    struct Case {
        std::string dsn;
        Settings settings;
        milliseconds read, write;
    };
    // Read and write time-outs are filled in separately. With nothing set both become
    // kStatementWait, 4000 ms; a read key of 7s changes the read side alone; a source naming 2m
    // and 3s keeps them as 120000 and 3000 ms, and the 7s key is ignored.
    const std::vector<Case> cases = {
        {"u:p@tcp(h:3306)/d", {}, milliseconds(4000), milliseconds(4000)},
        {"u:p@tcp(h:3306)/d", {{"database.mysql.readTimeout", "7s"}}, milliseconds(7000), milliseconds(4000)},
        {"u:p@tcp(h:3306)/d?readTimeout=2m&writeTimeout=3s", {{"database.mysql.readTimeout", "7s"}},
         milliseconds(120000), milliseconds(3000)},
    };
    for (const Case& c : cases) {
        Settings settings = Plus(c.settings, {{"database.dsn", c.dsn}});
        auto dsn = MySQLDSN(*With(settings));
        ASSERT_TRUE(dsn) << dsn.error().Text();
        auto o = platform::sql::ParseMySQLDSN(*dsn);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->readTimeout, c.read) << c.dsn;
        EXPECT_EQ(o->writeTimeout, c.write) << c.dsn;
    }
}

TEST(DsnParamPresentTest, LooksOnlyAtTheQueryOfTheLastPathPart) {
    struct Case {
        std::string dsn, name;
        bool present;
    };
    // The search starts after the last '/', so a '?' inside the password or in a text without a
    // slash does not count. Names must match whole, which rules out "location". %6F decodes to
    // 'o', making "l%6Fc" equal to "loc". A bad escape such as %zz ends the search with false,
    // even though loc follows it.
    for (const Case& c : std::vector<Case>{{"u:p@tcp(h)/d?loc=UTC", "loc", true},
                                           {"u:p@tcp(h)/d?charset=x&loc=UTC", "loc", true},
                                           {"u:p@tcp(h)/d?location=UTC", "loc", false},
                                           {"u:p@tcp(h)/d", "loc", false},
                                           {"u:p?loc=1@tcp(h)/d", "loc", false},
                                           {"no-slash?loc=1", "loc", false},
                                           {"u:p@tcp(h)/d?l%6Fc=UTC", "loc", true},
                                           {"u:p@tcp(h)/d?%zz=1&loc=UTC", "loc", false}}) {
        EXPECT_EQ(dsnParamPresent(c.dsn, c.name), c.present) << c.dsn;
    }
}

TEST_F(DatabaseConfigTest, TlsNames) {
    struct Case {
        std::string tls, name;
    };
    // Four spellings of "no TLS" give an empty name, and "verify" is another word for "true". The
    // value is lower-cased before the comparison.
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"off", ""},
                                           {"FALSE", ""},
                                           {"disabled", ""},
                                           {"true", "true"},
                                           {"Verify", "true"},
                                           {"preferred", "preferred"},
                                           {"skip-verify", "skip-verify"}}) {
        auto got = tlsConfigName(*With({{"database.mysql.tls", c.tls}}), "db1");
        ASSERT_TRUE(got) << c.tls << ": " << got.error().Text();
        EXPECT_EQ(*got, c.name) << c.tls;
    }

    // Readable but without a certificate, so the failure comes from the certificate count. The
    // missing file below fails one step earlier, while reading, and has a different message.
    const auto not_pem = dir_.path() / "not.pem";
    ASSERT_TRUE(platform::fs::WriteFileAtomic(not_pem, "hello\n", platform::fs::FileMode::Private));
    EXPECT_EQ(Failure(tlsConfigName(*With({{"database.mysql.tls", "ca"}, {"database.mysql.tlsCA", not_pem.string()}}), "db1")),
              "database.mysql.tlsCA 不是有效的 PEM 证书文件: " + not_pem.string());
    EXPECT_EQ(Failure(tlsConfigName(*With({{"database.mysql.tls", "custom"},
                                           {"database.mysql.tlsCA", (dir_.path() / "missing.pem").string()}}),
                                    "db1"))
                  .rfind("读取 database.mysql.tlsCA 失败: ", 0),
              0u);

    const std::filesystem::path bundle = "/etc/ssl/certs/ca-certificates.crt";
    // GTEST_SKIP returns from the test, so the checks that need no system bundle stand above it.
    if (!std::filesystem::exists(bundle)) GTEST_SKIP() << "no system CA bundle to read";
    auto custom = tlsConfigName(*With({{"database.mysql.tls", "CUSTOM"}, {"database.mysql.tlsCA", bundle.string()}}), "db1");
    ASSERT_TRUE(custom) << custom.error().Text();
    EXPECT_EQ(*custom, "tellam-custom");
    // This registers "tellam-custom" a second time in the same process, so registration has to
    // accept a name it already knows.
    auto dsn = MySQLDSN(*With(Plus(kParts, {{"database.mysql.tls", "custom"}, {"database.mysql.tlsCA", bundle.string()}})));
    ASSERT_TRUE(dsn) << dsn.error().Text();
    EXPECT_NE(dsn->find("tls=tellam-custom"), std::string::npos);
}

TEST_F(DatabaseConfigTest, PoolLimits) {
    struct Case {
        Settings settings;
        int open, idle;
        bool warned;
    };
    // The idle limit is capped by the open limit: min(5, 2) = 2, min(20, 10) = 10, min(5, 3) = 3.
    // An open limit of 1 is raised to 2 with a warning, but -4 counts as unset and becomes 10
    // without one. An idle limit of -1 is kept, meaning no idle connections.
    const std::vector<Case> cases = {
        {{}, 10, 5, false},
        {{{"database.mysql.maxOpenConns", int64_t{1}}}, 2, 2, true},
        {{{"database.mysql.maxOpenConns", int64_t{-4}}}, 10, 5, false},
        {{{"database.mysql.maxIdleConns", int64_t{20}}}, 10, 10, false},
        {{{"database.mysql.maxOpenConns", int64_t{3}}}, 3, 3, false},
        {{{"database.mysql.maxIdleConns", int64_t{-1}}}, 10, -1, false},
    };
    for (const auto& c : cases) {
        // A new sink per case, so that the line count below covers this case alone.
        auto sink = std::make_shared<logger::MemorySink>();
        logger::Logger log(sink);
        PoolSettings p = ReadPoolSettings(*With(c.settings), log);
        EXPECT_EQ(p.maxOpen, c.open);
        EXPECT_EQ(p.maxIdle, c.idle);
        EXPECT_EQ(p.maxLifetime, std::chrono::minutes(5));
        EXPECT_EQ(p.maxIdleTime, std::chrono::minutes(2));
        EXPECT_EQ(sink->Lines().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(sink->Records()[0]["msg"],
                      "database.mysql.maxOpenConns 小于 2，已提升为 2（启动迁移需要一条独立连接持锁）");
        }
    }
    // One hour is taken as given; a negative duration falls back to the default of two minutes.
    PoolSettings lives = ReadPoolSettings(
        *With({{"database.mysql.connMaxLifetime", "1h"}, {"database.mysql.connMaxIdleTime", "-5s"}}), *log_);
    EXPECT_EQ(lives.maxLifetime, std::chrono::hours(1));
    EXPECT_EQ(lives.maxIdleTime, std::chrono::minutes(2));
}

// A local port with nothing listening on it.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which makes bind choose a free one; getsockname then reads back which.
    // The socket never listens and is closed before the number is returned.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

TEST_F(DatabaseConfigTest, UnreachableServerFailsTheStartNamingHostAndDatabase) {
    auto cfg = With({{"database.use", "mysql"},
                     {"database.mysql.host", "127.0.0.1"},
                     {"database.mysql.port", int64_t{ClosedPort()}},
                     {"database.mysql.user", "shop"},
                     {"database.mysql.password", "secret-pw"},
                     {"database.mysql.name", "tellam"},
                     {"database.mysql.connectTimeout", "2s"}});
    auto db = New(cfg, log_);
    ASSERT_FALSE(db);
    // This wording belongs to the failed ping in openMySQL; a failure to open the pool or parse
    // the source begins differently.
    EXPECT_EQ(db.error().Text().rfind("连接 MySQL 失败（127.0.0.1/tellam）: ", 0), 0u) << db.error().Text();
    // The operator reads why in Chinese; the client library's own words are only logged.
    EXPECT_NE(db.error().Text().find("无法连接数据库服务器（MySQL 错误 "), std::string::npos) << db.error().Text();
    EXPECT_EQ(db.error().Text().find("connect"), std::string::npos) << db.error().Text();
    EXPECT_NE(db.error().LogText().find("connect"), std::string::npos) << db.error().LogText();
    // The password must appear neither in the text shown to the operator nor in the captured log
    // lines.
    EXPECT_EQ(db.error().Text().find("secret-pw"), std::string::npos);
    for (const auto& line : sink_->Lines()) EXPECT_EQ(line.find("secret-pw"), std::string::npos);
}

TEST_F(DatabaseConfigTest, SQLiteIsTheDefault) {
    // Declared before db, so it is destroyed after it.
    testing::ScopedDataDir data;
    auto db = New(With({}), log_);
    ASSERT_TRUE(db) << db.error().Text();
    EXPECT_FALSE(IsMySQL(**db));
    (*db)->Close();
}

TEST_F(DatabaseConfigTest, ConnectsToTheTestServer) {
    const char* dsn = std::getenv("TELLAM_TEST_MYSQL_DSN");
    if (dsn == nullptr || *dsn == '\0') {
        GTEST_SKIP() << "TELLAM_TEST_MYSQL_DSN is not set: MySQL tests run under scripts/with-mariadb (make test)";
    }
    // A limit of 1 shows that the pool keys apply to a whole data source too, and makes
    // ReadPoolSettings log its warning.
    auto db = New(With({{"database.use", "mysql"}, {"database.dsn", dsn}, {"database.mysql.maxOpenConns", int64_t{1}}}),
                  log_);
    ASSERT_TRUE(db) << db.error().Text();
    EXPECT_TRUE(IsMySQL(**db));
    auto one = (*db)->QueryRow("SELECT 1");
    // Two layers: the outer one says whether the query succeeded, the inner one whether it
    // returned a row.
    ASSERT_TRUE(one && *one);
    EXPECT_EQ((*one)->Get<int64_t>(0), 1);
    auto records = sink_->Records();
    // ASSERT, because the lines below index the second record.
    ASSERT_EQ(records.size(), 2u);  // the raise to 2, then the connection
    EXPECT_EQ(records[1]["msg"], "已连接 MySQL");
    EXPECT_EQ(records[1]["maxOpenConns"], 2);
    EXPECT_EQ(records[1]["maxIdleConns"], 2);
    // The server the data source names, not the separate keys' defaults.
    auto server = platform::sql::ParseMySQLDSN(dsn);
    ASSERT_TRUE(server);
    EXPECT_EQ(records[1]["host"], server->unixSocket.empty() ? server->host : server->unixSocket);
    EXPECT_EQ(records[1]["port"], server->port);
    EXPECT_EQ(records[1]["database"], server->database);
    // The comparison above would also hold if both names were empty.
    EXPECT_NE(server->database, "");
    (*db)->Close();
}

TEST_F(DatabaseConfigTest, CustomTlsTrustsOnlyTheGivenAuthorityAndChecksTheHostName) {
    auto dsn = tellam::testing::MySQLTestDSN();
    auto ca = tellam::testing::MySQLTestCA();
    if (!dsn || !ca) GTEST_SKIP() << "needs the TLS test server of scripts/with-mariadb";
    auto server = platform::sql::ParseMySQLDSN(*dsn);
    ASSERT_TRUE(server);
    // The two attempts below differ in the host alone, so a different outcome comes from the name
    // check.
    auto keys = [&](const std::string& host) {
        return With({{"database.use", "mysql"},
                     {"database.mysql.host", host},
                     {"database.mysql.port", int64_t{server->port}},
                     {"database.mysql.user", server->user},
                     {"database.mysql.password", server->password},
                     {"database.mysql.name", server->database},
                     {"database.mysql.tls", "custom"},
                     {"database.mysql.tlsCA", *ca}});
    };
    auto db = New(keys("localhost"), log_);
    ASSERT_TRUE(db) << db.error().Text();
    // The server reports an empty cipher on an unencrypted connection. Column 0 is the variable's
    // name, column 1 its value.
    auto cipher = (*db)->QueryRow("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    ASSERT_TRUE(cipher && *cipher);
    EXPECT_FALSE((*cipher)->Get<std::string>(1).empty());
    (*db)->Close();
    // The certificate names "localhost", not the address.
    auto by_address = New(keys("127.0.0.1"), log_);
    // A "custom" setting maps to VerifyFull, so the handshake must fail on the name although the
    // server and CA are the same. The error appears at the ping and names the host that was tried.
    ASSERT_FALSE(by_address);
    EXPECT_EQ(by_address.error().Text().rfind("连接 MySQL 失败（127.0.0.1/" + server->database + "）: ", 0), 0u);
}

}  // namespace
}  // namespace tellam::infra::database
