/*
 * Speaks JSON-RPC over plain HTTP to the connector and turns protocol breaches into test failures.
 * Initialize, ListTools and CallTool go through Result, Result through Request, and Request
 * through Post, which opens a new connection for its one message; Notify goes straight to Post. An
 * ASSERT in a check leaves only that check, not the caller, so the methods look at what they got
 * before reading further. Result hands a failed exchange on as null.
 */
#include "testing/mcp_client.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tellam::testing {

std::string McpRequestText(int port, const McpPost& post, std::string_view method) {
    // The query goes in as given, so the caller encodes it; an empty one also drops the "?",
    // leaving plain "/mcp".
    std::string text = fmt::format("{} /mcp{}{} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", method,
                                   post.query.empty() ? "" : "?", post.query, port);
    for (const auto& [k, v] : post.headers) text += k + ": " + v + "\r\n";
    if (method == "POST") text += "Content-Type: application/json\r\n";
    // The length counts the bytes of the body, not its characters, which matters for UTF-8 text.
    text += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", post.body.size());
    return text + post.body;
}

std::optional<Answer> McpClient::Post(std::string_view body,
                                      const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
    RawClient c(port_);
    if (!c.Connected()) {
        ADD_FAILURE() << "connector endpoint not reachable on port " << port_;
        return std::nullopt;
    }
    McpPost post;
    post.headers.emplace_back("Authorization", "Bearer " + key_);
    // Extra headers are added, never substituted: passing another Authorization here sends two of
    // them.
    for (const auto& h : extraHeaders) post.headers.push_back(h);
    post.body = std::string(body);
    EXPECT_TRUE(c.Send(McpRequestText(port_, post)));
    auto a = c.Read();
    if (!a) ADD_FAILURE() << "no answer from the connector endpoint";
    return a;
}

namespace {

// The JSON type as the wire knows it: nlohmann tells signed from unsigned
// whole numbers, JSON does not.
std::string JsonKind(const nlohmann::json& v) {
    // Fractions must be tested first, because is_number() is true for them as well. So 1 gives
    // "whole number" and 1.0 gives "fraction".
    if (v.is_number_float()) return "fraction";
    if (v.is_number()) return "whole number";
    return v.type_name();
}

}  // namespace

void ExpectJsonRpcAnswer(const Answer& a, const nlohmann::json& body, const nlohmann::json& id) {
    // A prefix test, so "application/json; charset=utf-8" passes too.
    EXPECT_EQ(a.Header("Content-Type").rfind("application/json", 0), 0u) << a.Header("Content-Type");
    EXPECT_EQ(a.Count("Mcp-Session-Id"), 0u) << "a stateless server hands out no session";
    // Text that did not parse arrives here as a discarded value, which is no object, and stops the
    // check.
    ASSERT_TRUE(body.is_object()) << a.body;
    EXPECT_EQ(body.value("jsonrpc", ""), "2.0") << a.body;
    ASSERT_TRUE(body.contains("id")) << a.body;
    EXPECT_EQ(body["id"], id) << a.body;
    // Needed beside the comparison above, since nlohmann holds 1 and 1.0 to be equal.
    EXPECT_EQ(JsonKind(body["id"]), JsonKind(id)) << "the id comes back in the JSON type it was sent in: " << a.body;
    // Two booleans that must differ: having both members fails, and so does having neither.
    EXPECT_NE(body.contains("result"), body.contains("error")) << "a result or an error, never both: " << a.body;
    if (body.contains("error")) {
        EXPECT_TRUE(body["error"]["code"].is_number_integer()) << a.body;
        EXPECT_TRUE(body["error"]["message"].is_string()) << a.body;
    }
}

void ExpectToolResult(const nlohmann::json& result) {
    ASSERT_TRUE(result.is_object()) << result.dump();
    ASSERT_TRUE(result.contains("isError") && result["isError"].is_boolean()) << result.dump();
    ASSERT_TRUE(result.contains("content") && result["content"].is_array()) << result.dump();
    ASSERT_EQ(result["content"].size(), 1u) << result.dump();
    const auto& text = result["content"][0];
    EXPECT_EQ(text.value("type", ""), "text") << result.dump();
    ASSERT_TRUE(text.contains("text") && text["text"].is_string()) << result.dump();
    if (result["isError"].get<bool>()) {
        // A failed call carries its message in the text content alone, so the checks below apply
        // to successes only.
        EXPECT_FALSE(result.contains("structuredContent")) << result.dump();
        return;
    }
    ASSERT_TRUE(result.contains("structuredContent") && result["structuredContent"].is_object()) << result.dump();
    // Compared as parsed values, so spacing and key order in the text do not matter; text that is
    // not JSON compares unequal.
    EXPECT_EQ(nlohmann::json::parse(text["text"].get<std::string>(), nullptr, false), result["structuredContent"])
        << "the text content is the structured content's JSON: " << result.dump();
}

nlohmann::json McpClient::Request(const nlohmann::json& id, std::string_view method, const nlohmann::json& params) {
    const nlohmann::json msg = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
    auto a = Post(msg.dump());
    if (!a) return nullptr;
    EXPECT_EQ(a->status, 200) << a->body;
    // With exceptions off, a malformed body becomes a discarded value that fails the check below
    // and is still returned.
    const auto body = nlohmann::json::parse(a->body, nullptr, false);
    ExpectJsonRpcAnswer(*a, body, id);
    return body;
}

nlohmann::json McpClient::Result(std::string_view method, const nlohmann::json& params) {
    // Ids count up from 1 for each call made here; ids passed to Request directly leave the
    // counter alone.
    const nlohmann::json answer = Request(next_++, method, params);
    if (!answer.is_object() || !answer.contains("result")) {
        ADD_FAILURE() << method << " failed: " << answer.dump();
        return nullptr;
    }
    return answer["result"];
}

void McpClient::Notify(std::string_view method) {
    // The absent id is what makes this a notification, hence no JSON-RPC answer to check.
    const nlohmann::json msg = {{"jsonrpc", "2.0"}, {"method", method}};
    auto a = Post(msg.dump());
    if (!a) return;
    EXPECT_EQ(a->status, 202) << a->body;
    EXPECT_TRUE(a->body.empty()) << a->body;
}

nlohmann::json McpClient::Initialize(std::string_view protocolVersion) {
    nlohmann::json r = Result("initialize", {{"protocolVersion", protocolVersion},
                                             {"capabilities", nlohmann::json::object()},
                                             {"clientInfo", {{"name", "tellam-tests"}, {"version", "1"}}}});
    // Result has already recorded the failure. This sends no follow-up notification; a test that
    // wants the full handshake calls Notify itself.
    if (!r.is_object()) return r;
    EXPECT_TRUE(r["protocolVersion"].is_string()) << r.dump();
    EXPECT_TRUE(r["capabilities"].contains("tools")) << r.dump();
    EXPECT_TRUE(r["serverInfo"]["name"].is_string()) << r.dump();
    EXPECT_TRUE(r["serverInfo"]["version"].is_string()) << r.dump();
    return r;
}

nlohmann::json McpClient::ListTools() {
    nlohmann::json r = Result("tools/list");
    if (!r.is_object()) return r;
    EXPECT_TRUE(r["tools"].is_array()) << r.dump();
    for (const auto& t : r["tools"]) {
        EXPECT_TRUE(t["name"].is_string()) << t.dump();
        EXPECT_EQ(t["inputSchema"].value("type", ""), "object") << t.dump();
        if (t.contains("outputSchema")) {
            EXPECT_EQ(t["outputSchema"].value("type", ""), "object") << t.dump();
        }
    }
    return r;
}

nlohmann::json McpClient::CallTool(std::string_view name, const nlohmann::json& arguments) {
    nlohmann::json r = Result("tools/call", {{"name", name}, {"arguments", arguments}});
    // A tool that reports isError is still a JSON-RPC result and raises no failure here; only a
    // protocol error ends up as null.
    if (r.is_object()) ExpectToolResult(r);
    return r;
}

std::string McpClient::CallToolError(std::string_view name, const nlohmann::json& arguments) {
    nlohmann::json r = CallTool(name, arguments);
    // A protocol error does not count as the expected failure: it arrives as null and fails the
    // test.
    if (!r.is_object() || !r.value("isError", false)) {
        ADD_FAILURE() << name << " should fail: " << r.dump();
        return {};
    }
    return r["content"][0].value("text", "");
}

}  // namespace tellam::testing
