#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/sql/db.h"

namespace tellam::platform::sql {

// Parses a MySQL data source in the client's text form:
//
//   [user[:password]@][tcp[(host:port)]|unix(socket)]/dbname[?name=value&...]
//
// The password may hold ':' and '@' (the last '@' before the address ends
// it); the database name and the parameter values are percent-decoded.
// Parameters understood: loc, charset, collation, parseTime, timeout,
// readTimeout, writeTimeout (durations such as "5s", "1m30s", "500ms"), tls
// (false / true / skip-verify / preferred / a name registered with
// RegisterMySQLTLS), clientFoundRows, maxAllowedPacket; others are kept in
// `params` only. Error texts never hold the password.
[[nodiscard]] Result<MySQLOptions> ParseMySQLDSN(std::string_view dsn);

// The text form of `options`, as ParseMySQLDSN reads it back. Fails for a
// TLS mode the text cannot name (verification against a CA file that was
// not registered under a name).
[[nodiscard]] Result<std::string> FormatMySQLDSN(const MySQLOptions& options);

// A TLS setting that a data source names with tls=<name>: TLS 1.2 or newer,
// the server's certificate checked against `caFile` and the host name.
struct MySQLTLSConfig {
    std::string caFile;
};
// Registers (or replaces) a named TLS setting; the names the tls parameter
// already gives a meaning to cannot be taken.
[[nodiscard]] Status RegisterMySQLTLS(const std::string& name, const MySQLTLSConfig& config);

// Parses a SQLite connection string: a plain path with an optional
// "?_busy_timeout=MS", or a "file:" URI whose parameters go to SQLite3
// Multiple Ciphers (cipher, key, ...). `_busy_timeout` is taken out of the
// target and becomes the busy time-out. Error texts never hold the key.
[[nodiscard]] Result<SQLiteOptions> ParseSQLiteDSN(std::string_view dsn);

// Durations in the form the data sources use: a sequence of numbers with
// the units h, m, s, ms, us, µs or ns ("1m30s", "1.5s"); "0" alone is zero.
[[nodiscard]] Result<std::chrono::milliseconds> ParseDuration(std::string_view text);
std::string FormatDuration(std::chrono::milliseconds d);

}  // namespace tellam::platform::sql
