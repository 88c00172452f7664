/*
 * Holds the shared steps around a tool's query: the check before it, the log line after it, and
 * the translation of its failure. Toolset::Read times the query, hands the raw error to LogCall,
 * and only then maps it, so the log keeps the detail that the client does not get.
 */
#include "infra/connector/toolset.h"

#include <fmt/format.h>

#include "platform/sql/errors.h"

namespace tellam::infra::connector {

namespace {

// "850µs", "1.5ms", "2.25s": the unit that keeps the number readable.
std::string DurationText(std::chrono::nanoseconds d) {
    const auto ns = d.count();
    auto trimmed = [](double value, std::string_view unit) {
        std::string s = fmt::format("{:.6f}", value);
        while (s.ends_with('0')) s.pop_back();
        // Stripping zeros stops at the point, so 10 ms goes from "10.000000" to "10." and ends as
        // "10ms".
        if (s.ends_with('.')) s.pop_back();
        return s + std::string(unit);
    };
    if (ns < 1'000) return fmt::format("{}ns", ns);
    if (ns < 1'000'000) return trimmed(static_cast<double>(ns) / 1e3, "µs");
    if (ns < 1'000'000'000) return trimmed(static_cast<double>(ns) / 1e6, "ms");
    return trimmed(static_cast<double>(ns) / 1e9, "s");
}

}  // namespace

Error ReadError(const Error& err, std::string_view failure) {
    if (err.Is(platform::sql::ErrBusy) || err.Is(platform::sql::ErrPoolTimeout)) return ErrDatabaseBusy;
    return Error::New(std::string(failure));
}

Error NotFoundOrRead(const Error& err, std::string_view failure) {
    // Returns the constant, not `err`, so context wrapped around it is dropped.
    if (err.Is(ErrMemberNotFound)) return ErrMemberNotFound;
    if (err.Is(ErrStoreNotFound)) return ErrStoreNotFound;
    return ReadError(err, failure);
}

::tellam::Status PrecheckFor(Toolset& ts) { return ts.Precheck(); }

::tellam::Status Toolset::Precheck() const {
    // The order decides which refusal the user sees when several apply.
    if (!m_.Serving()) return Fail(ErrNotServing);
    // A copy: the check runs without the manager's lock.
    const AccessChecker access = m_.Access();
    if (!access) return Fail(ErrNoAccessCheck);
    return access();
}

void Toolset::LogCall(std::string_view tool, std::chrono::steady_clock::time_point start, const Error* err) const {
    const std::string took = DurationText(std::chrono::steady_clock::now() - start);
    // A missing member is a normal outcome of a lookup, not a fault.
    if (err == nullptr || err->Is(ErrMemberNotFound)) {
        m_.Log()->Info("连接器工具调用", {{"tool", std::string(tool)}, {"duration", took}});
        return;
    }
    m_.Log()->Warn("连接器工具调用失败", {{"tool", std::string(tool)}, {"duration", took}, {"error", *err}});
}

}  // namespace tellam::infra::connector
