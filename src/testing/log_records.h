#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "infra/logger/logger.h"

namespace tellam::testing {

// The warnings a memory sink received, parsed, in order.
inline std::vector<nlohmann::ordered_json> Warnings(const infra::logger::MemorySink& sink) {
    std::vector<nlohmann::ordered_json> out;
    for (auto& r : sink.Records())
        if (r["level"] == "WARN") out.push_back(r);
    return out;
}

// The errors a memory sink received, parsed, in order.
inline std::vector<nlohmann::ordered_json> Errors(const infra::logger::MemorySink& sink) {
    std::vector<nlohmann::ordered_json> out;
    for (auto& r : sink.Records())
        if (r["level"] == "ERROR") out.push_back(r);
    return out;
}

}  // namespace tellam::testing
