/*
 * Turns a message with its attributes into one JSON line and passes it to a sink. Info, Warn and
 * Error call the initializer-list Log, which copies the attributes into a vector for the other
 * overload; that one formats the record and makes the single Write call. The logger itself takes
 * no lock, so a sink used from several threads has to keep lines whole on its own, as MemorySink
 * does with its mutex.
 */
#include "infra/logger/logger.h"

#include <cstdio>

namespace tellam::infra::logger {
namespace {

const char* LevelName(Level level) {
    switch (level) {
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warn: return "WARN";
        case Level::Error: return "ERROR";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "INFO";
}

class DiscardSink : public Sink {
public:
    void Write(Level, std::string_view) override {}
};

// Plain text on standard error: "time LEVEL msg key=value ...".
class StderrSink : public Sink {
public:
    void Write(Level, std::string_view line) override {
        // The last argument turns exceptions off: a line that is not JSON yields a discarded
        // value, which is no object, so the raw line is printed instead.
        auto rec = nlohmann::ordered_json::parse(line, nullptr, false);
        std::string text;
        if (rec.is_object()) {
            for (auto& [k, v] : rec.items()) {
                if (!text.empty()) text += ' ';
                if (k == "time" || k == "level" || k == "msg") {
                    text += v.is_string() ? v.get<std::string>() : v.dump();
                } else {
                    // Strings lose their quotes, other values stay JSON: 3 under "count" prints as
                    // count=3, a missing error as error=null.
                    text += k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
                }
            }
        } else {
            text = line;
        }
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
};

}  // namespace

Logger::Logger(std::shared_ptr<Sink> sink, Level threshold, const base::Clock& clock)
    : sink_(std::move(sink)), threshold_(threshold), clock_(&clock) {}

void Logger::Info(std::string_view msg, std::initializer_list<Attr> attrs) const { Log(Level::Info, msg, attrs); }
void Logger::Warn(std::string_view msg, std::initializer_list<Attr> attrs) const { Log(Level::Warn, msg, attrs); }
void Logger::Error(std::string_view msg, std::initializer_list<Attr> attrs) const { Log(Level::Error, msg, attrs); }

void Logger::Log(Level level, std::string_view msg, std::initializer_list<Attr> attrs) const {
    // Tested here as well as in the vector overload, so that a record below the threshold costs no
    // copy of its attributes.
    if (level < threshold_) return;
    Log(level, msg, std::vector<Attr>(attrs));
}

void Logger::Log(Level level, std::string_view msg, const std::vector<Attr>& attrs) const {
    if (level < threshold_ || !sink_) return;
    sink_->Write(level, Format(level, msg, attrs));
}

std::string Logger::Format(Level level, std::string_view msg, const std::vector<Attr>& attrs) const {
    nlohmann::ordered_json rec = nlohmann::ordered_json::object();
    rec["time"] = FormatTimeRFC3339Milli(clock_->Now());
    rec["level"] = LevelName(level);
    rec["msg"] = std::string(msg);
    // Assignment by key: a repeated key keeps its first position and takes the last value, and an
    // attribute named "msg" would replace the message.
    for (const auto& a : attrs) rec[a.key] = a.value;
    // Invalid UTF-8 in a message or attribute must never throw: replace it.
    return rec.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::shared_ptr<Logger> NewDiscard() { return std::make_shared<Logger>(std::make_shared<DiscardSink>()); }
std::shared_ptr<Logger> NewStderr() { return std::make_shared<Logger>(std::make_shared<StderrSink>()); }

void MemorySink::Write(Level, std::string_view line) {
    std::lock_guard lock(mu_);
    lines_.emplace_back(line);
}

std::vector<std::string> MemorySink::Lines() const {
    std::lock_guard lock(mu_);
    return lines_;
}

// Parses the copy returned by Lines, so the lock is not held meanwhile; a stored line that is not
// JSON throws.
std::vector<nlohmann::ordered_json> MemorySink::Records() const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& l : Lines()) out.push_back(nlohmann::ordered_json::parse(l));
    return out;
}

}  // namespace tellam::infra::logger
