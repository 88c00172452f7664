/*
 * Turns a stored value into the type a caller asks for, whatever type the engine returned, and
 * fetches single rows. The conversions visit the variant with one handler per alternative and
 * report no failure: what cannot convert comes back as zero, false or the epoch. Text goes through
 * the shared trimming and integer parsing, except where a stored time or a fraction is wanted. A
 * caller that must tell NULL from a real zero has to check for NULL first.
 */
#include "platform/sql/value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/sql/db.h"
#include "platform/sql/zone.h"

namespace tellam::platform::sql {

namespace {

// Joins several lambdas into one visitor. Overload resolution prefers the exact parameter type, so
// a bool reaches its own handler instead of converting to an integer or a double.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Strips spaces and tabs only; a line break stays and makes a number unreadable. The result points
// into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A number held as text: an integer, or a decimal whose fraction is cut off
// (MySQL returns SUM over integers as DECIMAL text).
template <class I>
I TextToInt(std::string_view text) {
    text = Trim(text);
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    I v{};
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Empty text and numbers out of range end here as 0, not clamped: "9223372036854775808" read
    // as int64_t gives 0, and so does "-3" read as uint64_t.
    if (ec != std::errc()) return I{};
    if (p == text.data() + text.size()) return v;
    if (*p != '.') return I{};
    // The fraction is checked, then ignored: "12.75" gives 12, while "12.7x" gives 0.
    for (++p; p != text.data() + text.size(); ++p) {
        if (*p < '0' || *p > '9') return I{};
    }
    return v;
}

template <class I>
I DoubleToInt(double d) {
    if (!std::isfinite(d)) return I{};
    d = std::trunc(d);
    // The maximum of a 64-bit type rounds up to a power of two as a double (2^63 for int64_t), so
    // the upper test is >=. Letting 2^63 through would make the cast undefined.
    if (d < static_cast<double>(std::numeric_limits<I>::min()) ||
        d >= static_cast<double>(std::numeric_limits<I>::max())) {
        return I{};
    }
    return static_cast<I>(d);
}

}  // namespace

std::string_view DialectName(Dialect d) { return d == Dialect::MySQL ? "mysql" : "sqlite"; }

int64_t Value::AsInt() const {
    return std::visit(Overload{
                          [](std::monostate) -> int64_t { return 0; },
                          [](int64_t v) -> int64_t { return v; },
                          [](uint64_t v) -> int64_t { return static_cast<int64_t>(v); },
                          [](const std::string& v) -> int64_t { return TextToInt<int64_t>(v); },
                          [](TimePoint) -> int64_t { return 0; },
                          [](bool v) -> int64_t { return v ? 1 : 0; },
                          [](double v) -> int64_t { return DoubleToInt<int64_t>(v); },
                      },
                      v_);
}

// A negative integer wraps modulo 2^64, so -1 becomes 18446744073709551615, whereas the text "-1"
// reads as 0.
uint64_t Value::AsUint() const {
    return std::visit(Overload{
                          [](std::monostate) -> uint64_t { return 0; },
                          [](int64_t v) -> uint64_t { return static_cast<uint64_t>(v); },
                          [](uint64_t v) -> uint64_t { return v; },
                          [](const std::string& v) -> uint64_t { return TextToInt<uint64_t>(v); },
                          [](TimePoint) -> uint64_t { return 0; },
                          [](bool v) -> uint64_t { return v ? 1 : 0; },
                          [](double v) -> uint64_t { return DoubleToInt<uint64_t>(v); },
                      },
                      v_);
}

bool Value::AsBool() const {
    return std::visit(Overload{
                          [](std::monostate) { return false; },
                          [](int64_t v) { return v != 0; },
                          [](uint64_t v) { return v != 0; },
                          [](const std::string& v) {
                              std::string_view t = Trim(v);
                              if (t == "true" || t == "TRUE" || t == "t" || t == "T") return true;
                              // Text counts by its whole part, so "0.5" is false although the
                              // double 0.5 is true.
                              return TextToInt<int64_t>(t) != 0;
                          },
                          [](TimePoint) { return false; },
                          [](bool v) { return v; },
                          [](double v) { return v != 0; },
                      },
                      v_);
}

std::string Value::AsText() const {
    return std::visit(Overload{
                          [](std::monostate) { return std::string(); },
                          [](int64_t v) { return std::to_string(v); },
                          [](uint64_t v) { return std::to_string(v); },
                          [](const std::string& v) { return v; },
                          [](TimePoint v) { return FormatStoredTime(v); },
                          [](bool v) { return std::string(v ? "1" : "0"); },
                          [](double v) { return fmt::format("{}", v); },
                      },
                      v_);
}

TimePoint Value::AsTime() const {
    if (const auto* t = std::get_if<TimePoint>(&v_)) return *t;
    if (const auto* s = std::get_if<std::string>(&v_)) {
        TimePoint out{};
        if (ParseStoredTime(*s, out)) return out;
    }
    return TimePoint{};
}

double Value::AsDouble() const {
    return std::visit(Overload{
                          [](std::monostate) { return 0.0; },
                          [](int64_t v) { return static_cast<double>(v); },
                          [](uint64_t v) { return static_cast<double>(v); },
                          [](const std::string& v) {
                              std::string_view t = Trim(v);
                              double d = 0;
                              auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
                              // The whole text must be a number: "1.5x" gives 0, not 1.5.
                              return ec == std::errc() && p == t.data() + t.size() ? d : 0.0;
                          },
                          [](TimePoint) { return 0.0; },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](double v) { return v; },
                      },
                      v_);
}

Result<std::optional<Row>> Executor::QueryRow(std::string_view sql, const Args& args) {
    Rows rows = TL_TRY(Query(sql, args));
    // An empty optional means the query ran and matched nothing; a failed query returns its error
    // instead. Query has already collected the full result, so rows after the first are read and
    // dropped.
    if (rows.rows.empty()) return std::optional<Row>();
    return std::optional<Row>(std::move(rows.rows.front()));
}

}  // namespace tellam::platform::sql
