/*
 * Checks the data source parsers and the MySQL formatter against sample texts, with no MySQL
 * server needed. Valid text is compared field by field, so a changed default shows up as well as a
 * parsing slip. Broken text has to fail, and error texts are searched for a password or key
 * planted in the input. The round trip ties the formatter to the parser: what one writes, the
 * other has to read back to the same options.
 */
#include "platform/sql/dsn.h"

#include <gtest/gtest.h>

namespace tellam::platform::sql {
namespace {

using namespace std::chrono;
using TLS = MySQLOptions::TLS;

// The user ends at the first ':' and the password at the last '@' before the address, so
// "shop:p@ss:w@rd@tcp" gives "shop" and "p@ss:w@rd". Of the list "utf8mb4,utf8" the first name is
// kept.
TEST(ParseMySQLDSN, ReadsEveryPart) {
    auto o = ParseMySQLDSN(
        "shop:p@ss:w@rd@tcp(db.example:3307)/tellam?loc=Asia%2FShanghai&charset=utf8mb4,utf8&collation=utf8mb4_bin"
        "&parseTime=true&timeout=5s&readTimeout=1m30s&writeTimeout=500ms&tls=skip-verify&maxAllowedPacket=1024");
    ASSERT_TRUE(o) << o.error().Text();
    EXPECT_EQ(o->user, "shop");
    EXPECT_EQ(o->password, "p@ss:w@rd");
    EXPECT_EQ(o->host, "db.example");
    EXPECT_EQ(o->port, 3307u);
    EXPECT_EQ(o->database, "tellam");
    EXPECT_EQ(o->loc, "Asia/Shanghai");
    EXPECT_EQ(o->charset, "utf8mb4");
    EXPECT_EQ(o->collation, "utf8mb4_bin");
    EXPECT_EQ(o->connectTimeout, seconds(5));
    EXPECT_EQ(o->readTimeout, seconds(90));
    EXPECT_EQ(o->writeTimeout, milliseconds(500));
    EXPECT_EQ(o->tls, TLS::Required);
    EXPECT_EQ(o->maxAllowedPacket, 1024u);
    // `params` holds the decoded value too; a parameter missing from the text gets no entry.
    EXPECT_EQ(o->params.at("loc"), "Asia/Shanghai");
    EXPECT_FALSE(o->params.contains("clientFoundRows"));
}

TEST(ParseMySQLDSN, AddressForms) {
    struct Case {
        const char* dsn;
        std::string host;
        unsigned port;
        std::string socket, user, password, database;
    } cases[] = {
        {"u:p@tcp(db1)/shop", "db1", 3306, "", "u", "p", "shop"},
        {"u@tcp([::1]:3310)/shop", "::1", 3310, "", "u", "", "shop"},
        {"u:@/shop", "127.0.0.1", 3306, "", "u", "", "shop"},
        {"/shop", "127.0.0.1", 3306, "", "", "", "shop"},
        {"u:p@unix(/run/mysqld/mysqld.sock)/shop", "127.0.0.1", 3306, "/run/mysqld/mysqld.sock", "u", "p", "shop"},
        {"u:a/b)c@tcp(h:1)/db%20x", "h", 1, "", "u", "a/b)c", "db x"},
        {"u:p@tcp(h:1)/?loc=Asia/Shanghai", "h", 1, "", "u", "p", ""},
    };
    for (const auto& c : cases) {
        auto o = ParseMySQLDSN(c.dsn);
        ASSERT_TRUE(o) << c.dsn << ": " << o.error().Text();
        EXPECT_EQ(o->host, c.host) << c.dsn;
        EXPECT_EQ(o->port, c.port) << c.dsn;
        EXPECT_EQ(o->unixSocket, c.socket) << c.dsn;
        EXPECT_EQ(o->user, c.user) << c.dsn;
        EXPECT_EQ(o->password, c.password) << c.dsn;
        EXPECT_EQ(o->database, c.database) << c.dsn;
    }
}

TEST(ParseMySQLDSN, TLSValues) {
    // Has to run before the loop, because parsing looks the name up and copies its CA file into
    // `tlsCa`. Plain "true" leaves `tlsCa` empty, which makes the session use the system's roots.
    ASSERT_TRUE(RegisterMySQLTLS("tellam-custom", {"/etc/tellam/ca.pem"}));
    struct Case {
        const char* value;
        TLS tls;
        std::string ca;
    } cases[] = {
        {"false", TLS::Off, ""},          {"0", TLS::Off, ""},
        {"true", TLS::VerifyFull, ""},    {"skip-verify", TLS::Required, ""},
        {"preferred", TLS::Preferred, ""}, {"tellam-custom", TLS::VerifyFull, "/etc/tellam/ca.pem"},
    };
    for (const auto& c : cases) {
        auto o = ParseMySQLDSN(std::string("u:p@tcp(h)/d?tls=") + c.value);
        ASSERT_TRUE(o) << c.value << ": " << o.error().Text();
        EXPECT_EQ(o->tls, c.tls) << c.value;
        EXPECT_EQ(o->tlsCa, c.ca) << c.value;
    }
    EXPECT_FALSE(ParseMySQLDSN("u:p@tcp(h)/d?tls=nosuch"));
    // Refused are a name that is already a built-in value, and a setting without a CA file.
    EXPECT_FALSE(RegisterMySQLTLS("true", {"/ca.pem"}));
    EXPECT_FALSE(RegisterMySQLTLS("x", {}));
}

TEST(ParseMySQLDSN, RefusesBrokenTextWithoutShowingThePassword) {
    // Each text breaks one rule, and all carry the same password, so one search serves the whole
    // table.
    const char* cases[] = {
        "u:secret-pw@tcp(h:3306)",            // no database part
        "u:secret-pw@tcp(h:70000)/d",         // port out of range
        "u:secret-pw@tcp(h:0)/d",             // port 0
        "u:secret-pw@udp(h:1)/d",             // unknown network
        "u:secret-pw@tcp(h:1/d",              // unclosed address
        "u:secret-pw@tcp(::1:3306)/d",        // IPv6 without brackets
        "u:secret-pw@tcp(h)/d?timeout=5",     // duration without unit
        "u:secret-pw@tcp(h)/d?parseTime=yes",  // not a flag
        "u:secret-pw@tcp(h)/d?loc=Mars%2FBase",
        "u:secret-pw@tcp(h)/d?charset=%zz",
    };
    for (const char* dsn : cases) {
        auto o = ParseMySQLDSN(dsn);
        ASSERT_FALSE(o) << dsn;
        EXPECT_EQ(o.error().Text().find("secret-pw"), std::string::npos) << o.error().Text();
    }
}

// Parsing only records the flag. Looking for the option's name in the error tells this refusal
// from a mere failure to reach host h.
TEST(ParseMySQLDSN, NotesClientFoundRowsSoThatOpeningRefusesIt) {
    auto o = ParseMySQLDSN("u:p@tcp(h)/d?clientFoundRows=true");
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->clientFoundRows);
    auto db = DB::OpenMySQL(*o);
    ASSERT_FALSE(db);
    EXPECT_NE(db.error().Text().find("clientFoundRows"), std::string::npos);
}

TEST(FormatMySQLDSN, RoundTrips) {
    MySQLOptions o;
    o.user = "shop";
    o.password = "p:w@x";
    o.host = "::1";
    o.port = 3310;
    o.database = "tellam";
    o.loc = "+08:00";
    o.collation = "utf8mb4_bin";
    o.connectTimeout = seconds(5);
    o.readTimeout = milliseconds(1500);
    o.tls = TLS::Preferred;
    auto text = FormatMySQLDSN(o);
    ASSERT_TRUE(text);
    // The password is written as it is, since the first ':' and the last '@' still delimit it,
    // while the ':' and '+' of `loc` are percent-encoded. 1500 ms is written as "1500ms" rather
    // than "1.5s", and the unset write time-out is left out.
    EXPECT_EQ(*text,
              "shop:p:w@x@tcp([::1]:3310)/tellam?charset=utf8mb4&collation=utf8mb4_bin&loc=%2B08%3A00&parseTime=true"
              "&timeout=5s&readTimeout=1500ms&tls=preferred");
    auto back = ParseMySQLDSN(*text);
    ASSERT_TRUE(back) << back.error().Text();
    EXPECT_EQ(back->password, o.password);
    EXPECT_EQ(back->host, o.host);
    EXPECT_EQ(back->loc, o.loc);
    EXPECT_EQ(back->readTimeout, o.readTimeout);
    EXPECT_EQ(back->tls, o.tls);

    // No name is registered for /ca.pem, so the text has no way to express this mode.
    o.tls = TLS::VerifyCA;
    o.tlsCa = "/ca.pem";
    EXPECT_FALSE(FormatMySQLDSN(o));
}

TEST(ParseDuration, GoStyle) {
    // Finer units are cut to whole milliseconds: 1500us is 1.5 ms and gives 1. Parts add up, so
    // "1m30s" is 60 + 30 seconds.
    struct Case {
        const char* text;
        milliseconds want;
    } cases[] = {{"0", milliseconds(0)},   {"5s", seconds(5)},          {"1m30s", seconds(90)},
                 {"1.5s", milliseconds(1500)}, {"2h", hours(2)},        {"250ms", milliseconds(250)},
                 {"1500us", milliseconds(1)}, {"3000000ns", milliseconds(3)}};
    for (const auto& c : cases) {
        auto d = ParseDuration(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(*d, c.want) << c.text;
    }
    for (const char* bad : {"", "5", "s", "-1s", "5x", "1.s5"}) EXPECT_FALSE(ParseDuration(bad)) << bad;
}

TEST(ParseSQLiteDSN, PlainPathAndEncryptedURI) {
    auto plain = ParseSQLiteDSN("/data/tellam/data.db?_busy_timeout=30000");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->target, "/data/tellam/data.db");
    EXPECT_EQ(plain->busyTimeout, milliseconds(30000));

    // With `_busy_timeout` removed from the front, `cipher` becomes the first parameter after '?'.
    // The %25 stays encoded because the target is still a URI, which SQLite decodes itself.
    auto enc = ParseSQLiteDSN("file:/data/te%25llam/data.db?_busy_timeout=1500&cipher=sqlcipher&key=AbC-_9");
    ASSERT_TRUE(enc);
    EXPECT_EQ(enc->target, "file:/data/te%25llam/data.db?cipher=sqlcipher&key=AbC-_9");
    EXPECT_EQ(enc->busyTimeout, milliseconds(1500));

    auto bare = ParseSQLiteDSN("data.db");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->busyTimeout, milliseconds(30000));

    // A plain path takes no cipher parameters; those need the "file:" form.
    EXPECT_FALSE(ParseSQLiteDSN("data.db?cipher=sqlcipher"));
    EXPECT_FALSE(ParseSQLiteDSN("file:x.db?_busy_timeout=soon&key=SECRETKEY"));
    auto err = ParseSQLiteDSN("file:x.db?key=SECRETKEY&_busy_timeout=-5");
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().Text().find("SECRETKEY"), std::string::npos);
    // A time-out without a path in front of it is refused.
    EXPECT_FALSE(ParseSQLiteDSN("?_busy_timeout=1"));
}

}  // namespace
}  // namespace tellam::platform::sql
