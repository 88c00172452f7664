#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/error.h"

namespace tellam::platform::sql {

using TimePoint = std::chrono::system_clock::time_point;

enum class Dialect { SQLite, MySQL };

// "sqlite" or "mysql", the names the dialect helpers decide by.
std::string_view DialectName(Dialect d);

// A value bound to a statement parameter or read from a result column.
// NULL is the monostate. Values are only ever bound, never spliced into SQL.
class Value {
public:
    // `double` holds what the engines return for REAL/DOUBLE/FLOAT results
    // (AVG, ratios computed in SQL); stored amounts never use it.
    using Storage = std::variant<std::monostate, int64_t, uint64_t, std::string, TimePoint, bool, double>;

    Value() = default;
    Value(std::nullopt_t) {}
    Value(std::nullptr_t) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && std::is_signed_v<I>)
    Value(I v) : v_(static_cast<int64_t>(v)) {}
    template <class U>
        requires(std::is_integral_v<U> && !std::is_same_v<U, bool> && std::is_unsigned_v<U>)
    Value(U v) : v_(static_cast<uint64_t>(v)) {}
    Value(bool v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(TimePoint v) : v_(v) {}
    template <class T>
    Value(const std::optional<T>& v) {
        if (v) *this = Value(*v);
    }

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    const Storage& storage() const { return v_; }

    // Conversions used when reading columns. A NULL reads as the zero value;
    // numbers convert between signed and unsigned; texts that hold a number
    // or a stored time convert too. A value that cannot convert reads as zero.
    int64_t AsInt() const;
    uint64_t AsUint() const;
    bool AsBool() const;
    std::string AsText() const;
    TimePoint AsTime() const;
    double AsDouble() const;

    bool operator==(const Value&) const = default;

private:
    Storage v_;
};

// One result row; columns by position, in the order of the SELECT list.
class Row {
public:
    Row() = default;
    explicit Row(std::vector<Value> values) : values_(std::move(values)) {}

    size_t size() const { return values_.size(); }
    const Value& operator[](size_t i) const { return values_.at(i); }
    bool IsNull(size_t i) const { return values_.at(i).IsNull(); }

    // Typed reads: int64_t, uint64_t, int, bool, std::string, TimePoint,
    // double, and std::optional of each (empty for NULL).
    template <class T>
    T Get(size_t i) const;

private:
    std::vector<Value> values_;
};

struct Rows {
    std::vector<std::string> columns;
    std::vector<Row> rows;

    size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
};

// The outcome of a statement that writes. `changed` is the engine's count:
// on MySQL the rows whose values changed, on SQLite the rows the statement
// matched (see Executor); an update that must mean the same on both puts its
// condition into the WHERE clause.
struct ExecResult {
    int64_t changed = 0;
    uint64_t lastInsertId = 0;
};

using Args = std::vector<Value>;

template <class T>
T Row::Get(size_t i) const {
    const Value& v = values_.at(i);
    if constexpr (std::is_same_v<T, int64_t>) return v.AsInt();
    else if constexpr (std::is_same_v<T, uint64_t>) return v.AsUint();
    else if constexpr (std::is_same_v<T, int>) return static_cast<int>(v.AsInt());
    else if constexpr (std::is_same_v<T, bool>) return v.AsBool();
    else if constexpr (std::is_same_v<T, std::string>) return v.AsText();
    else if constexpr (std::is_same_v<T, TimePoint>) return v.AsTime();
    else if constexpr (std::is_same_v<T, double>) return v.AsDouble();
    else {
        using E = typename T::value_type;
        if (v.IsNull()) return std::nullopt;
        return T(Get<E>(i));
    }
}

}  // namespace tellam::platform::sql
