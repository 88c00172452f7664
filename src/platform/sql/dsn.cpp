/*
 * Translates connection strings into option structs for MySQL and SQLite, and MySQL options back
 * into a string. ParseMySQLDSN cuts the text into credentials, address, database name and
 * parameters, handing the address to ParseAddress and each parameter to ApplyParam, which fill one
 * MySQLOptions over its defaults. Named TLS settings live in a process-wide registry behind a
 * mutex, so RegisterMySQLTLS has to run before a string that uses the name is parsed. The SQLite
 * parser takes out the one parameter it understands and leaves the others in the target.
 */
#include "platform/sql/dsn.h"

#include "base/duration.h"
#include "base/text.h"

#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/sql/zone.h"

namespace tellam::platform::sql {

namespace {

using std::chrono::milliseconds;

// Gives at least one piece, even for empty input, which ApplyParam relies on when it calls
// front(). Empty pieces are kept, so "a&&b" gives three. The pieces are views into s and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several %XX groups. A space turns
// into + in a query value and %20 elsewhere: "a b" gives "a+b" or "a%20b".
std::string Escape(std::string_view s, bool query) {
    std::string out;
    for (unsigned char c : s) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ' && query) {
            out += '+';
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

// Accepts just these spellings; something like "yes" or "tRue" gives nullopt, which callers treat
// as not a boolean.
std::optional<bool> ParseBool(std::string_view v) {
    if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") return true;
    if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False") return false;
    return std::nullopt;
}

std::optional<uint64_t> ParseUint(std::string_view v) {
    if (v.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        // Stops while n * 10 + 9 still fits, whatever the next digit is, so the sum below can't
        // wrap around.
        if (n > (std::numeric_limits<uint64_t>::max() - 9) / 10) return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

// A static inside a function is built on first use, so registering from another file's static
// initialiser works too.
std::mutex& TLSMutex() {
    static std::mutex mu;
    return mu;
}
// Hold TLSMutex for as long as the map or an iterator into it is in use.
std::map<std::string, MySQLTLSConfig>& TLSRegistry() {
    static std::map<std::string, MySQLTLSConfig> registry;
    return registry;
}

// ApplyParam gives these names a fixed meaning before it looks in the registry, so a configuration
// stored under one could not be reached.
bool IsReservedTLSName(std::string_view name) {
    return ParseBool(name).has_value() || name == "skip-verify" || name == "preferred";
}

Error BadParam(std::string_view name, std::string_view value, std::string_view why = {}) {
    return Error::New(fmt::format("MySQL 连接串参数 {} 取值无效：\"{}\"{}", name, value, why));
}

// Takes "proto(address)" or a bare protocol. Parts that are left out keep the defaults in o, so
// "tcp" changes nothing, while "tcp([::1]:3307)" sets host "::1" and port 3307.
Status ParseAddress(std::string_view net, MySQLOptions& o) {
    if (net.empty()) return Ok();
    std::string_view proto = net, addr;
    if (auto paren = net.find('('); paren != std::string_view::npos) {
        if (net.back() != ')') return Fail("MySQL 连接串格式无效：地址缺少右括号");
        proto = net.substr(0, paren);
        // The 2 stands for both parentheses. It can't underflow, because the check above proved
        // that a closing one follows the opening one.
        addr = net.substr(paren + 1, net.size() - paren - 2);
    }
    if (proto == "unix") {
        if (addr.empty()) return Fail("MySQL 连接串格式无效：unix 后须写套接字路径");
        o.unixSocket = std::string(addr);
        return Ok();
    }
    if (proto != "tcp") return Fail(fmt::format("MySQL 连接串的网络类型 \"{}\" 不受支持（只支持 tcp 或 unix）", proto));
    if (addr.empty()) return Ok();
    std::string_view host = addr, port;
    if (addr.front() == '[') {
        auto close = addr.find(']');
        if (close == std::string_view::npos) return Fail("MySQL 连接串格式无效：IPv6 地址缺少 ]");
        host = addr.substr(1, close - 1);
        std::string_view rest = addr.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return Fail("MySQL 连接串格式无效：地址后应为 :端口");
            port = rest.substr(1);
        }
    } else if (auto colon = addr.rfind(':'); colon != std::string_view::npos) {
        // With several colons and no brackets there is no telling where the host ends and the port
        // begins.
        if (addr.find(':') != colon) return Fail("MySQL 连接串格式无效：IPv6 地址须写在方括号中");
        host = addr.substr(0, colon);
        port = addr.substr(colon + 1);
    }
    if (host.empty()) return Fail("MySQL 连接串格式无效：主机名为空");
    o.host = std::string(host);
    // An empty port, as in "db:", keeps the default.
    if (!port.empty()) {
        auto n = ParseUint(port);
        if (!n || *n < 1 || *n > 65535) return Fail(fmt::format("MySQL 连接串的端口无效：\"{}\"", port));
        o.port = static_cast<unsigned>(*n);
    }
    return Ok();
}

// A name not handled here is accepted without effect; ParseMySQLDSN still records it in o.params.
Status ApplyParam(const std::string& name, const std::string& value, MySQLOptions& o) {
    if (name == "loc") {
        // Parsed here just to reject a bad zone early; the options keep the text.
        auto zone = Zone::Parse(value);
        if (!zone) return Fail(Error::Wrap("MySQL 连接串参数 loc 无效", zone.error()));
        o.loc = value;
    } else if (name == "charset") {
        // The value may be a list, of which the first entry counts: "utf8mb4,utf8" gives utf8mb4.
        // The view points into value, so it outlives the temporary vector.
        std::string_view first = Split(value, ',').front();
        if (first.empty()) return Fail(BadParam(name, value));
        o.charset = std::string(first);
    } else if (name == "collation") {
        o.collation = value;
    } else if (name == "parseTime" || name == "clientFoundRows") {
        // parseTime is checked but not stored; FormatMySQLDSN writes it as true regardless.
        auto b = ParseBool(value);
        if (!b) return Fail(BadParam(name, value));
        if (name == "clientFoundRows") o.clientFoundRows = *b;
    } else if (name == "timeout" || name == "readTimeout" || name == "writeTimeout") {
        auto d = ParseDuration(value);
        if (!d) return Fail(BadParam(name, value));
        (name == "timeout" ? o.connectTimeout : name == "readTimeout" ? o.readTimeout : o.writeTimeout) = *d;
    } else if (name == "maxAllowedPacket") {
        auto n = ParseUint(value);
        if (!n) return Fail(BadParam(name, value));
        // Zero leaves the value already in o.
        if (*n > 0) o.maxAllowedPacket = *n;
    } else if (name == "tls") {
        using TLS = MySQLOptions::TLS;
        // Cleared first, so that a repeated tls parameter doesn't keep the name or CA file of an
        // earlier one.
        o.tlsConfig.clear();
        o.tlsCa.clear();
        if (auto b = ParseBool(value)) {
            o.tls = *b ? TLS::VerifyFull : TLS::Off;
        } else if (value == "skip-verify") {
            o.tls = TLS::Required;
        } else if (value == "preferred") {
            o.tls = TLS::Preferred;
        } else {
            // The lock covers the lookup and the copying, since another thread may replace the
            // entry. Options that are already parsed keep their copy when the name is registered
            // again.
            std::lock_guard lk(TLSMutex());
            auto it = TLSRegistry().find(value);
            if (it == TLSRegistry().end()) return Fail(BadParam(name, value, "（没有这个名称的 TLS 配置）"));
            o.tls = TLS::VerifyFull;
            o.tlsCa = it->second.caFile;
            o.tlsConfig = value;
        }
    }
    return Ok();
}

}  // namespace

Result<milliseconds> ParseDuration(std::string_view text) {
    // The client's own reading: no sign, only the micro sign for micro, and
    // no fraction digit past the ninth.
    static constexpr base::DurationSyntax kClientSyntax{.sign = false, .greekMu = false, .fractionDigits = 9};
    if (text.empty()) return Fail("时长为空");
    auto d = base::ParseDuration(text, kClientSyntax);
    if (!d) return Fail(fmt::format("时长格式无效：\"{}\"（例如 5s、1m30s、500ms）", text));
    // Drops what is below a millisecond: "1.5ms" gives 1 ms and "500us" gives 0, which
    // FormatMySQLDSN treats as not set.
    return std::chrono::duration_cast<milliseconds>(*d);
}

// Uses seconds when nothing is lost by it: 90000 ms gives "90s", 1500 ms gives "1500ms".
// ParseDuration reads both forms back.
std::string FormatDuration(milliseconds d) {
    if (d.count() % 1000 != 0) return fmt::format("{}ms", d.count());
    return fmt::format("{}s", d.count() / 1000);
}

Status RegisterMySQLTLS(const std::string& name, const MySQLTLSConfig& config) {
    if (name.empty() || IsReservedTLSName(name)) {
        return Fail(fmt::format("TLS 配置名称 \"{}\" 已有固定含义，不能注册", name));
    }
    if (config.caFile.empty()) return Fail("TLS 配置缺少 CA 证书文件");
    std::lock_guard lk(TLSMutex());
    // Registering a name again replaces its configuration. The certificate file isn't opened at
    // this point.
    TLSRegistry()[name] = config;
    return Ok();
}

Result<MySQLOptions> ParseMySQLDSN(std::string_view dsn) {
    MySQLOptions o;
    // The database name follows the slash that closes the address. The
    // password comes before the address and may hold any character, so the
    // search goes from the address, not from the start.
    size_t slash;
    // The closing parenthesis marks the end of the address, so slashes in a socket path are passed
    // over: "unix(/tmp/my.sock)/app" splits before app. Without parentheses the search starts
    // after the last @, which lets "u:p/w@/app" work.
    if (auto p = dsn.rfind(")/"); p != std::string_view::npos) {
        slash = p + 1;
    } else {
        auto at = dsn.rfind('@');
        slash = dsn.find('/', at == std::string_view::npos ? 0 : at + 1);
    }
    if (slash == std::string_view::npos) return Fail("MySQL 连接串格式无效：缺少 \"/数据库名\"");
    std::string_view left = dsn.substr(0, slash), right = dsn.substr(slash + 1);

    std::string_view net = left;
    // The last @ ends the credentials and the first colon ends the user name. A password may
    // therefore hold both characters, a user name no colon: "u:p@ss@tcp(h)/d" gives the password
    // "p@ss". Neither part is percent-decoded.
    if (auto at = left.rfind('@'); at != std::string_view::npos) {
        std::string_view userinfo = left.substr(0, at);
        net = left.substr(at + 1);
        auto colon = userinfo.find(':');
        o.user = std::string(userinfo.substr(0, colon));
        if (colon != std::string_view::npos) o.password = std::string(userinfo.substr(colon + 1));
    }
    TL_CHECK(ParseAddress(net, o));

    auto q = right.find('?');
    auto name = base::PercentDecode(right.substr(0, q), false);
    if (!name) return Fail("MySQL 连接串格式无效：数据库名的编码有误");
    o.database = std::move(*name);
    if (q == std::string_view::npos) return o;
    for (std::string_view part : Split(right.substr(q + 1), '&')) {
        if (part.empty()) continue;
        auto eq = part.find('=');
        auto key = base::PercentDecode(part.substr(0, eq), true);
        auto value = base::PercentDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
        if (!key || !value) return Fail("MySQL 连接串格式无效：参数的编码有误");
        TL_CHECK(ApplyParam(*key, *value, o));
        // Recorded once ApplyParam has accepted it. When a name is repeated, the last value
        // stands, here and in the fields.
        o.params[*key] = *value;
    }
    return o;
}

// Builds the string from the typed fields and doesn't read o.params, so parameters that ApplyParam
// ignores are not carried over.
Result<std::string> FormatMySQLDSN(const MySQLOptions& o) {
    using TLS = MySQLOptions::TLS;
    std::string out;
    if (!o.user.empty() || !o.password.empty()) {
        out += o.user;
        if (!o.password.empty()) out += ":" + o.password;
        out += "@";
    }
    if (!o.unixSocket.empty()) {
        out += "unix(" + o.unixSocket + ")";
    } else {
        // Restores the brackets that ParseAddress removed, so the colons of an IPv6 host aren't
        // taken for the port separator.
        std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
        out += fmt::format("tcp({}:{})", host, o.port);
    }
    out += "/" + Escape(o.database, false);
    std::vector<std::pair<std::string, std::string>> params;
    params.emplace_back("charset", o.charset);
    if (!o.collation.empty()) params.emplace_back("collation", o.collation);
    params.emplace_back("loc", o.loc);
    params.emplace_back("parseTime", "true");
    if (o.connectTimeout.count() > 0) params.emplace_back("timeout", FormatDuration(o.connectTimeout));
    if (o.readTimeout.count() > 0) params.emplace_back("readTimeout", FormatDuration(o.readTimeout));
    if (o.writeTimeout.count() > 0) params.emplace_back("writeTimeout", FormatDuration(o.writeTimeout));
    // A registered name takes precedence over o.tls, as it is the one way to express a CA file
    // here: parsing the string looks the file up again under that name.
    if (!o.tlsConfig.empty()) {
        params.emplace_back("tls", o.tlsConfig);
    } else {
        switch (o.tls) {
            case TLS::Off:
                break;
            case TLS::Preferred:
                params.emplace_back("tls", "preferred");
                break;
            case TLS::Required:
                params.emplace_back("tls", "skip-verify");
                break;
            case TLS::VerifyFull:
                // Full verification without a CA file of its own is plain "true"; with one but no
                // registered name it falls through to the error.
                if (o.tlsCa.empty()) {
                    params.emplace_back("tls", "true");
                    break;
                }
                [[fallthrough]];
            case TLS::VerifyCA:
                return Fail("这种 TLS 设置无法写进 MySQL 连接串：请先用 RegisterMySQLTLS 注册并设置 tls_config");
        }
    }
    if (o.clientFoundRows) params.emplace_back("clientFoundRows", "true");
    if (o.maxAllowedPacket != MySQLOptions{}.maxAllowedPacket) {
        params.emplace_back("maxAllowedPacket", std::to_string(o.maxAllowedPacket));
    }
    char sep = '?';
    for (const auto& [k, v] : params) {
        out += sep;
        out += k + "=" + Escape(v, true);
        sep = '&';
    }
    return out;
}

// Takes a plain path or a file: URI. "app.db?_busy_timeout=5000" gives the target "app.db" and
// 5000 ms, while "file:a.db?cipher=x&_busy_timeout=100&key=k" gives the target
// "file:a.db?cipher=x&key=k".
Result<SQLiteOptions> ParseSQLiteDSN(std::string_view dsn) {
    SQLiteOptions o;
    const bool uri = dsn.starts_with("file:");
    auto q = dsn.find('?');
    std::string target(dsn.substr(0, q));
    std::vector<std::string_view> kept;
    if (q != std::string_view::npos) {
        for (std::string_view part : Split(dsn.substr(q + 1), '&')) {
            if (part.empty()) continue;
            auto eq = part.find('=');
            std::string_view key = part.substr(0, eq);
            if (key == "_busy_timeout") {
                std::string_view value = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
                auto n = ParseUint(value);
                // SQLite takes its busy timeout as an int of milliseconds, hence the upper limit.
                if (!n || *n > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
                    return Fail(fmt::format("SQLite 连接串参数 _busy_timeout 取值无效：\"{}\"", value));
                }
                o.busyTimeout = milliseconds(static_cast<int64_t>(*n));
            } else if (uri) {
                kept.push_back(part);  // cipher, key and the like belong to the engine
            } else {
                return Fail(fmt::format("SQLite 连接串参数 \"{}\" 不受支持（普通路径只能带 _busy_timeout）", key));
            }
        }
    }
    if (target.empty() || target == "file:") return Fail("SQLite 数据库路径不能为空");
    // Puts the remaining parameters back in their order and with their escapes untouched, since
    // the engine decodes the URI itself.
    for (size_t i = 0; i < kept.size(); ++i) {
        target += i == 0 ? '?' : '&';
        target += kept[i];
    }
    o.target = std::move(target);
    return o;
}

}  // namespace tellam::platform::sql
