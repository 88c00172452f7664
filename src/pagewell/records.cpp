/*
 * Turns results into JSON records and writes them to standard output, one per line. The toJSON
 * overloads fill an ordered object, so keys appear in the order of the assignments; reordering
 * those changes the output. Optional texts pass through PutText and all records through Dump, and
 * writeJSON then sends the finished string.
 */
#include "pagewell/records.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace tellam::pagewell {
namespace {

using Json = nlohmann::ordered_json;

// An empty value leaves the key out, so readers must test for its presence.
void PutText(Json& j, const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
}

std::string Dump(const Json& j) {
    // Paths need not be UTF-8; a byte that is not becomes U+FFFD rather than
    // costing the whole answer.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// write may take only part of the data: if 4 of 10 bytes go out, the next call sends the remaining
// 6. An interrupted call is retried, and err is set only on failure.
bool WriteAll(int fd, const std::string& s, int& err) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string toJSON(const convertResult& r) {
    Json j;
    j["ok"] = r.ok;
    PutText(j, "code", r.code);
    PutText(j, "stage", r.stage);
    PutText(j, "engine", r.engine);
    PutText(j, "engineName", r.engineName);
    PutText(j, "engineVersion", r.engineVersion);
    PutText(j, "input", r.input);
    PutText(j, "output", r.output);
    // A duration of 0 counts as not measured and is left out.
    if (r.durationMs != 0) j["durationMs"] = r.durationMs;
    PutText(j, "message", r.message);
    PutText(j, "detail", r.detail);
    return Dump(j);
}

std::string toJSON(const probeResult& r) {
    Json j;
    j["ok"] = r.ok;
    // Set up front so that an empty probe list still gives [].
    j["probes"] = Json::array();
    for (const engineProbe& p : r.probes) {
        Json row;
        row["kind"] = p.kind;
        row["progId"] = p.progId;
        PutText(row, "engine", p.engine);
        row["available"] = p.available;
        PutText(row, "name", p.name);
        PutText(row, "version", p.version);
        PutText(row, "error", p.error);
        j["probes"].push_back(std::move(row));
    }
    return Dump(j);
}

std::string toJSON(const versionResult& r) {
    Json j;
    j["ok"] = r.ok;
    j["version"] = r.version;
    return Dump(j);
}

// False means the record may be missing or cut short.
bool writeJSON(const std::string& json) {
    int err = 0;
    if (WriteAll(STDOUT_FILENO, json + "\n", err)) return true;
    const std::string msg = std::string("输出 JSON 失败：") + std::strerror(err) + "\n";
    int ignored = 0;
    WriteAll(STDERR_FILENO, msg, ignored);
    return false;
}

}  // namespace tellam::pagewell
