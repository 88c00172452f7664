#pragma once

// A Model Context Protocol client for tests, over the connector's
// Streamable HTTP transport: one POST a message, each answer checked against
// the protocol (a JSON-RPC 2.0 answer with the request's id in its own JSON
// type, a result or an error, "application/json", no session id; a
// notification taken with 202 and no body; a tool result's content and
// flags) with test failures for every breach.

#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "testing/raw_http.h"

namespace tellam::testing {

// One request as sent: the path's query, the headers beyond Host and the
// framing, and the body.
struct McpPost {
    std::string query;                    // "key=…", without "?"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The raw request text of a POST to "/mcp" on `port`.
std::string McpRequestText(int port, const McpPost& post, std::string_view method = "POST");

class McpClient {
public:
    // The endpoint at 127.0.0.1:`port`, authenticated with `key` as a bearer
    // key. `Accept` is never sent: the server must not need it.
    McpClient(int port, std::string key) : port_(port), key_(std::move(key)) {}

    // One POST of `body` as it is; the answer, or nullopt (with a test
    // failure) when none came.
    std::optional<Answer> Post(std::string_view body,
                               const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});

    // A request {"jsonrpc":"2.0","id":id,"method":…,"params":…}: its JSON-RPC
    // answer, checked (null, with a test failure, when it is no answer).
    nlohmann::json Request(const nlohmann::json& id, std::string_view method,
                           const nlohmann::json& params = nlohmann::json::object());
    // The `result` of a request that must succeed.
    nlohmann::json Result(std::string_view method, const nlohmann::json& params = nlohmann::json::object());
    // A notification: must be taken with 202 and no body.
    void Notify(std::string_view method);

    // The protocol's steps.
    nlohmann::json Initialize(std::string_view protocolVersion = "2025-11-25");
    nlohmann::json ListTools();
    // A tool call's result (content, structuredContent, isError), checked.
    nlohmann::json CallTool(std::string_view name, const nlohmann::json& arguments = nlohmann::json::object());
    // The text of a call that must fail as a tool result.
    std::string CallToolError(std::string_view name, const nlohmann::json& arguments = nlohmann::json::object());

private:
    int port_;
    std::string key_;
    int next_ = 1;
};

// The checks of a JSON-RPC answer to a request with `id`; test failures
// for every breach.
void ExpectJsonRpcAnswer(const Answer& a, const nlohmann::json& body, const nlohmann::json& id);
// The checks of a tool result.
void ExpectToolResult(const nlohmann::json& result);

}  // namespace tellam::testing
