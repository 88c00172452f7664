#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "infra/connector/tool.h"
#include "infra/connector/toolset.h"
#include "infra/logger/logger.h"
#include "platform/http/http.h"

// The Model Context Protocol server behind "/mcp": JSON-RPC 2.0 over the
// protocol's Streamable HTTP transport, stateless. Every request stands on
// its own (no session, no "initialize" needed first), every answer is one
// JSON body (no event streams), and the server never asks the client
// anything.
namespace tellam::infra::connector {

inline constexpr std::string_view kLatestProtocolVersion = "2025-11-25";
// The revisions this server speaks, newest first.
inline constexpr std::array<std::string_view, 3> kProtocolVersions = {"2025-11-25", "2025-06-18", "2025-03-26"};
// A request without the protocol version header is taken to speak this one.
inline constexpr std::string_view kAssumedProtocolVersion = "2025-03-26";
inline constexpr std::size_t kMaxBody = 1024 * 1024;

inline constexpr std::string_view kServerName = "tellam-connector";
inline constexpr std::string_view kServerTitle = "禾岚会员管理 AI 连接器";

// JSON-RPC error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;

class ToolServer {
public:
    // `tools` in any order; their names must differ.
    ToolServer(std::shared_ptr<logger::Logger> log, std::shared_ptr<Toolset> toolset, std::vector<Tool> tools);

    // The transport: POST only (405 otherwise), one JSON-RPC message a body.
    void ServeHTTP(const platform::http::Request& req, platform::http::Response& resp) const;

    // One JSON-RPC request (with an id) in, its answer out.
    nlohmann::ordered_json HandleRequest(const nlohmann::json& request, const base::Context& ctx) const;

    // The tools in the order the list answers them: by name, byte order.
    const std::vector<Tool>& Tools() const { return tools_; }

    // The instructions "initialize" hands to the client.
    static std::string Instructions();

private:
    nlohmann::ordered_json Initialize(const nlohmann::json& params) const;
    nlohmann::ordered_json ListTools() const;
    nlohmann::ordered_json CallTool(const Tool& tool, const nlohmann::json& arguments, const base::Context& ctx) const;
    const Tool* Find(std::string_view name) const;

    std::shared_ptr<logger::Logger> log_;
    std::shared_ptr<Toolset> toolset_;
    std::vector<Tool> tools_;
};

// A tool call's result: the answer as structured content and as its JSON
// text, or, for a failure, its one text flagged as an error.
nlohmann::ordered_json ToolResult(const nlohmann::ordered_json& structured);
nlohmann::ordered_json ToolErrorResult(std::string_view message);

}  // namespace tellam::infra::connector
