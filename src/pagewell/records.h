#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tellam::pagewell {

// The answer of `convert`, and of a caught fault. Empty texts and a zero
// duration are left out of the JSON; `ok` is always written.
struct convertResult {
    bool ok = false;
    std::string code;
    std::string stage;
    std::string engine;
    std::string engineName;
    std::string engineVersion;
    std::string input;
    std::string output;
    int64_t durationMs = 0;
    std::string message;
    std::string detail;
};

// One row of `probe`.
struct engineProbe {
    std::string kind;
    std::string progId;
    std::string engine;
    bool available = false;
    std::string name;
    std::string version;
    std::string error;
};

struct probeResult {
    bool ok = true;
    std::vector<engineProbe> probes;
};

struct versionResult {
    bool ok = true;
    std::string version;
};

// The record as one compact JSON object, keys in the order above, UTF-8
// unescaped ("<", ">" and "&" as they are), without the line feed.
std::string toJSON(const convertResult& r);
std::string toJSON(const probeResult& r);
std::string toJSON(const versionResult& r);

// Writes `json` and a line feed to standard output; on failure says so on
// standard error ("输出 JSON 失败：…"). Whether it was written.
bool writeJSON(const std::string& json);

}  // namespace tellam::pagewell
