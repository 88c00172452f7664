#pragma once

// Header only, for the tests of the connector's tools: a set of tools served
// on a free loopback port over a reader of the test's own and a clock the
// test sets, called as an AI client calls them. Every successful answer is
// checked against the tool's own output schema.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "infra/connector/json_schema.h"
#include "infra/connector/tool.h"
#include "testing/connector_probe.h"
#include "testing/mcp_client.h"

namespace tellam::testing {

// A call's answer: its structured content, or the text of its failure.
struct ToolOutcome {
    nlohmann::json out;
    std::string error;  // empty when the call succeeded
};

class ToolHarness {
public:
    ToolHarness(std::vector<infra::connector::Tool> tools, base::Clock::TimePoint now)
        : tools_(std::move(tools)), clock_(now), probe_(Options()) {}

    // Serving with `reader` installed; false (with a test failure) when the
    // endpoint did not start.
    bool Start(std::shared_ptr<infra::connector::Reader> reader) {
        if (!probe_.Start()) return false;
        probe_.manager->SetReader(std::move(reader));
        return true;
    }

    ToolOutcome Call(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
        McpClient client(probe_.port, probe_.key);
        const nlohmann::json r = client.CallTool(name, args);
        if (!r.is_object()) {
            ADD_FAILURE() << name << ": no answer";
            return {nullptr, "no answer"};
        }
        if (r.value("isError", false)) return {nullptr, r["content"][0].value("text", "")};
        const nlohmann::json out = r["structuredContent"];
        for (const auto& t : tools_) {
            if (t.name != name) continue;
            const auto bad = infra::connector::SchemaViolation(t.outputSchema, out);
            EXPECT_EQ(bad, std::nullopt) << name << ": " << out.dump();
        }
        return {out, ""};
    }

    // The structured answer of a call that must succeed.
    nlohmann::json Answer(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
        ToolOutcome got = Call(name, args);
        EXPECT_EQ(got.error, "") << name << " " << args;
        return std::move(got.out);
    }

    // The text of a call that must be refused.
    std::string Refusal(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
        ToolOutcome got = Call(name, args);
        EXPECT_NE(got.error, "") << name << " " << args << " should fail: " << got.out.dump();
        return got.error;
    }

    base::FakeClock& Clock() { return clock_; }
    ConnectorProbe& Probe() { return probe_; }

private:
    infra::connector::ManagerOptions Options() {
        infra::connector::ManagerOptions o;
        o.tools = [this] { return tools_; };
        o.clock = &clock_;
        return o;
    }

    std::vector<infra::connector::Tool> tools_;
    base::FakeClock clock_;
    ConnectorProbe probe_;
};

}  // namespace tellam::testing
