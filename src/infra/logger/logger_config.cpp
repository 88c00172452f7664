/*
 * Reads the log settings out of a JSON tree and builds the file logger from them. ParseConfig
 * starts from the defaults and lets ReadInt and ReadBool overwrite the fields that are present,
 * stopping at the first value of the wrong kind. NewWithConfig then converts the result to the
 * sink's units and ranges, so odd but readable numbers, such as negative ones, are settled there
 * and not reported as errors.
 */
#include "infra/logger/logger_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "infra/logger/logger.h"
#include "infra/logger/rotating_file_sink.h"

namespace tellam::infra::logger {
namespace {

constexpr int64_t kMegabyte = 1024 * 1024;
constexpr int64_t kDefaultMaxSizeMB = 100;

std::string Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Quotes the offending value in the message; the replace handler keeps invalid UTF-8 in it from
// throwing while the error is being built.
Error KindError(std::string_view key, std::string_view kind, const nlohmann::json& v) {
    return Error::New(fmt::format("{} 应为{}，实际为 {}", key, kind,
                                  v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

// A missing or null key succeeds without touching `out`, so the caller's default stands. The same
// holds for ReadBool.
Status ReadInt(const nlohmann::json& tree, std::string_view key, int64_t& out) {
    auto it = tree.find(key);
    if (it == tree.end() || it->is_null()) return Ok();
    const auto& v = *it;
    // An unsigned value above the int64_t maximum would turn negative in the conversion, so it
    // falls through to the error. 1.5 and true are not integers to the JSON library and end there
    // too.
    if (v.is_number_integer() && !(v.is_number_unsigned() &&
                                   v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))) {
        out = v.get<int64_t>();
        return Ok();
    }
    if (v.is_string()) {
        std::string s = Trimmed(v.get<std::string>());
        int64_t n = 0;
        // from_chars skips no blanks and stops at the first character it cannot use, hence the
        // trimming before and the `end` test after: " 5 " gives 5, while "5MB" stops at the M and
        // is refused.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) {
            out = n;
            return Ok();
        }
    }
    return Fail(KindError(key, "整数", v));
}

Status ReadBool(const nlohmann::json& tree, std::string_view key, bool& out) {
    auto it = tree.find(key);
    if (it == tree.end() || it->is_null()) return Ok();
    const auto& v = *it;
    if (v.is_boolean()) {
        out = v.get<bool>();
        return Ok();
    }
    // Only 0 and 1 count as yes/no numbers; 7 falls through to the error.
    if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) {
        out = v.get<int64_t>() == 1;
        return Ok();
    }
    if (v.is_string()) {
        std::string s = Trimmed(v.get<std::string>());
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* yes : {"true", "yes", "on", "y", "1"}) {
            if (s == yes) {
                out = true;
                return Ok();
            }
        }
        for (const char* no : {"false", "no", "off", "n", "0"}) {
            if (s == no) {
                out = false;
                return Ok();
            }
        }
    }
    return Fail(KindError(key, "是或否", v));
}

// Negative counts become 0 and huge ones the largest int, where a plain cast could turn a large
// value into a small or negative one.
int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

int64_t Config::MaxSizeBytes() const {
    // A negative size would refuse every record; treat it like an unset one.
    if (MaxSize <= 0) return kDefaultMaxSizeMB * kMegabyte;
    // Compared by division because the product itself could overflow; such a limit saturates
    // instead.
    if (MaxSize > std::numeric_limits<int64_t>::max() / kMegabyte) return std::numeric_limits<int64_t>::max();
    return MaxSize * kMegabyte;
}

Result<Config> ParseConfig(const nlohmann::json& tree) {
    if (!tree.is_object()) {
        return Fail(fmt::format("log 应为映射，实际为 {}", tree.type_name()));
    }
    Config c;
    TL_CHECK(ReadInt(tree, "max_size", c.MaxSize));
    TL_CHECK(ReadInt(tree, "max_backups", c.MaxBackups));
    TL_CHECK(ReadInt(tree, "max_age", c.MaxAge));
    TL_CHECK(ReadBool(tree, "compress", c.Compress));
    TL_CHECK(ReadBool(tree, "localtime", c.Localtime));
    return c;
}

std::shared_ptr<Logger> NewWithConfig(const Config& settings, const std::filesystem::path& file) {
    // Has to come before the sink is built, which needs a path to write to.
    if (file.empty()) return NewStderr();
    RotatingFileSink::Options opts;
    opts.maxSizeBytes = settings.MaxSizeBytes();
    opts.maxBackups = ClampToInt(settings.MaxBackups);
    opts.maxAgeDays = ClampToInt(settings.MaxAge);
    opts.compress = settings.Compress;
    opts.localtime = settings.Localtime;
    return std::make_shared<Logger>(std::make_shared<RotatingFileSink>(file, std::move(opts)), Level::Info);
}

}  // namespace tellam::infra::logger
