#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam::infra::logger {

// The log's settings, the mapping `log` of the configuration. Every field is
// absent (0 / false) by default.
struct Config {
    int64_t MaxSize = 0;     // megabytes of "app.log" before it rotates; 0: 100
    int64_t MaxBackups = 0;  // rotated files kept; 0: all
    int64_t MaxAge = 0;      // days a rotated file is kept, by the time in its name; 0: no limit
    bool Compress = false;   // gzip rotated files
    bool Localtime = false;  // local time in rotated names instead of UTC

    // The size limit in bytes (100 MB when unset).
    int64_t MaxSizeBytes() const;
};

// Reads the mapping `log` (keys in lower case) into Config. Numbers may be
// given as JSON numbers or as texts of whole numbers, yes/no values as JSON
// booleans or the usual YAML words; unknown keys are ignored. Fails when the
// value is not a mapping or a field does not fit its kind.
[[nodiscard]] Result<Config> ParseConfig(const nlohmann::json& tree);

}  // namespace tellam::infra::logger
