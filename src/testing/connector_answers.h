#pragma once

// Header only, for the tests of the connector's reader: an answer as its tool
// sends it, which must fit the schema the tool publishes.

#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "infra/connector/json_schema.h"
#include "infra/connector/tool.h"
#include "infra/validator/encode.h"

namespace tellam::testing {

template <class T>
nlohmann::json Published(const T& out, const infra::connector::Tool& tool) {
    const nlohmann::json j = infra::validator::Encode(out);
    EXPECT_EQ(infra::connector::SchemaViolation(tool.outputSchema, j), std::nullopt) << tool.name << ": " << j.dump();
    return j;
}

}  // namespace tellam::testing
