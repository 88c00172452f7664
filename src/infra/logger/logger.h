#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/error.h"
#include "base/time_text.h"

namespace tellam::infra::config {
class Config;
}

namespace tellam::infra::logger {

struct Config;

enum class Level { Debug = -4, Info = 0, Warn = 4, Error = 8 };

// One named attribute of a record. Errors are written as their log text (the
// operator's words and the untranslated details behind them), a missing
// error as null; everything else through its JSON form.
struct Attr {
    std::string key;
    nlohmann::ordered_json value;

    Attr(std::string k, nlohmann::ordered_json v) : key(std::move(k)), value(std::move(v)) {}
    Attr(std::string k, const ::tellam::Error& e) : key(std::move(k)), value(e.LogText()) {}
    Attr(std::string k, const std::optional<::tellam::Error>& e)
        : key(std::move(k)), value(e ? nlohmann::ordered_json(e->LogText()) : nlohmann::ordered_json(nullptr)) {}
};

// Where finished records go. Each call carries one whole record; sinks are
// called from many threads and must keep records whole.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(Level level, std::string_view line) = 0;
};

// The structured logger every component receives: one JSON object per line
// with "time", "level", "msg" and then the attributes in the caller's order.
class Logger {
public:
    // `clock` stamps the records and must outlive the logger.
    explicit Logger(std::shared_ptr<Sink> sink, Level threshold = Level::Info,
                    const base::Clock& clock = base::SystemClock());

    void Info(std::string_view msg, std::initializer_list<Attr> attrs = {}) const;
    void Warn(std::string_view msg, std::initializer_list<Attr> attrs = {}) const;
    void Error(std::string_view msg, std::initializer_list<Attr> attrs = {}) const;
    void Log(Level level, std::string_view msg, std::initializer_list<Attr> attrs) const;
    void Log(Level level, std::string_view msg, const std::vector<Attr>& attrs) const;

    // The JSON line for one record, without the trailing line feed.
    std::string Format(Level level, std::string_view msg, const std::vector<Attr>& attrs) const;

private:
    std::shared_ptr<Sink> sink_;
    Level threshold_;
    const base::Clock* clock_;
};

// The program's logger: reads the mapping `log` of the configuration and
// writes JSON records from level Info up to the rotating file `LogFile()`.
// Fails with "解析日志配置失败: <cause>" when `log` is not a readable mapping.
// Failures dropped through Ignore are logged by it from then on.
[[nodiscard]] Result<std::shared_ptr<Logger>> New(const config::Config& cfg);

// The same logger over explicit settings and file. Without a file path (no
// data folder) records go to standard error.
std::shared_ptr<Logger> NewWithConfig(const Config& settings, const std::filesystem::path& file);

// A logger that writes nothing, for components built without one.
std::shared_ptr<Logger> NewDiscard();

// The plain-text logger on standard error used before the real logger exists.
std::shared_ptr<Logger> NewStderr();

// Keeps every record in memory; for tests.
class MemorySink : public Sink {
public:
    void Write(Level level, std::string_view line) override;
    std::vector<std::string> Lines() const;
    // Every record parsed back into JSON, in order.
    std::vector<nlohmann::ordered_json> Records() const;

private:
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
};

// Local time in RFC 3339 form with milliseconds and the zone offset,
// "2024-05-01T10:20:30.123+08:00".
inline std::string FormatTimeRFC3339Milli(std::chrono::system_clock::time_point t) {
    return base::FormatTimeText(t, base::TimeFraction::Millis);
}
// Local time in RFC 3339 form with whole seconds, "2024-05-01T10:20:30+08:00".
inline std::string FormatTimeRFC3339(std::chrono::system_clock::time_point t) {
    return base::FormatTimeText(t, base::TimeFraction::None);
}

}  // namespace tellam::infra::logger
