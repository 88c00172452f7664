/*
 * Answers JSON-RPC 2.0 messages sent by HTTP POST and runs the declared tools for them. ServeHTTP
 * vets the transport and the message envelope, HandleRequest picks the method, and CallTool runs a
 * tool between a check of its arguments and a check of its answer. Failures take two forms: a
 * malformed message or unknown name becomes a JSON-RPC error, while a tool that fails gives a
 * normal result marked isError. The tools are sorted once at construction, and both the lookup and
 * the listing rely on that order.
 */
#include "infra/connector/tool_server.h"

#include <algorithm>
#include <chrono>

#include "base/assert.h"
#include "infra/connector/endpoint.h"
#include "tellam/build_info.h"
#include "tellam/support_info.h"

namespace tellam::infra::connector {

namespace http = platform::http;
using ojson = nlohmann::ordered_json;

namespace {

// How long one tool call may take, the answer's own deadline.
constexpr auto kCallTimeout = std::chrono::seconds(30);

// Compact, on one line. Invalid UTF-8 in a text is replaced by U+FFFD; with the library's default
// handler, dump would throw on it.
std::string Dump(const ojson& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

bool Supported(std::string_view version) {
    return std::find(kProtocolVersions.begin(), kProtocolVersions.end(), version) != kProtocolVersions.end();
}

// The id as the client sent it, when it may be one: a text or a number.
ojson EchoId(const nlohmann::json& message) {
    if (!message.is_object()) return nullptr;
    auto id = message.find("id");
    // A missing id, or one that is null, a boolean, an array or an object, is answered with id
    // null.
    if (id == message.end() || !(id->is_string() || id->is_number())) return nullptr;
    return ojson(*id);
}

ojson ErrorMessage(ojson id, int code, std::string_view message) {
    return ojson{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"error", {{"code", code}, {"message", std::string(message)}}}};
}

void WriteJson(http::Response& resp, int status, const ojson& body) {
    resp.status = status;
    resp.SetHeader("Content-Type", "application/json");
    resp.body = Dump(body);
}

}  // namespace

// The same answer goes out twice: serialized as a text block for clients that read just the
// content, and as JSON that matches the tool's output schema.
ojson ToolResult(const ojson& structured) {
    return ojson{{"content", ojson::array({{{"type", "text"}, {"text", Dump(structured)}}})},
                 {"structuredContent", structured},
                 {"isError", false}};
}

// Has no structuredContent, since there is no answer to fit the output schema. It still travels as
// a JSON-RPC result, so the client sees a failed tool and not a failed protocol call.
ojson ToolErrorResult(std::string_view message) {
    return ojson{{"content", ojson::array({{{"type", "text"}, {"text", std::string(message)}}})}, {"isError", true}};
}

ToolServer::ToolServer(std::shared_ptr<logger::Logger> log, std::shared_ptr<Toolset> toolset, std::vector<Tool> tools)
    : log_(std::move(log)), toolset_(std::move(toolset)), tools_(std::move(tools)) {
    // Find's binary search needs this order. Sorting also puts equal names side by side, so
    // comparing neighbours is enough to catch a duplicate.
    std::sort(tools_.begin(), tools_.end(), [](const Tool& a, const Tool& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < tools_.size(); ++i) TL_ASSERT(tools_[i - 1].name != tools_[i].name);
}

std::string ToolServer::Instructions() {
    std::string help = "回答「怎么操作」「在哪里设置」这类使用问题时，可以参考产品帮助文档";
    // Both branches end in "；" because the sentence after help in the text below carries straight
    // on from it.
    if (std::string_view(build::kHelpURL).empty()) {
        help += "；";
    } else {
        help += "（" + std::string(build::kHelpURL) + "）；";
    }
    // The tool names, and the count of open_* tools, are plain text here and are not derived from
    // tools_, so renaming, adding or removing a tool means editing this text too.
    return "这是禾岚会员管理系统的 AI 连接器：提供只读查询与不写数据的开窗动作。"
           "可以查询会员资料与等级、会员持有的计次卡、消费账单、充值记录、交易流水、提现记录与积分流水，"
           "会员与等级统计，临期会员卡与快用完的计次卡，任意日期区间的经营汇总与项目销售排行，"
           "以及某个会员某段时间的资金汇总；也可以读取系统与门店信息（软件版本，门店名称、地址、电话）、"
           "店里的消费项目与价格、充值套餐、计次卡卡种、计时服务桌台与计时服务记录。"
           "所有金额字段单位均为分（1 元 = 100 分），折扣字段为万分比（10000 = 无折扣），积分不是金额。"
           "「先概览后明细」：回答某个会员的整体情况先用 get_member_overview，需要翻历史再用对应明细工具；"
           "问「今天/本周/上月做了多少营业额」用 get_business_summary，问「某会员某段时间消费了多少」用 "
           "get_member_period_summary；查不限会员的流水（谁充得多、今天有哪些单、最近的提现）用 list_bills / "
           "list_recharges / list_trades / list_withdrawals。"
           "注意现金口径（交易台账，充值当天计收入）与消费额口径（账单实付加用卡抵扣）是两套数字，不要相加。" +
           help +
           "但店里的数据一律以工具返回为准，不要拿文档里的文字或示例当作店里的数据。"
           "所有工具都不会修改任何数据。"
           "open_* 五个工具只把本机已有的窗口打开/唤起到前台、切到指定页面或预填表单；open_member_create "
           "可把已知的会员资料（手机号、昵称、性别、生日、等级、备注）预填进新增会员表单；open_main_page "
           "可打开主窗口并切到指定功能页、设置标签，或打开新增充值套餐/消费项目的表单并预填。"
           "但真正的结账、充值、开卡、保存资料仍由店员在窗口中点击完成——不要把它们描述成「已经帮用户完成操作」。"
           "调用前主程序必须已启动、且以店长或超管账号登录；否则工具会返回中文错误。";
}

// The checks run from cheap to costly, and each one answers and returns at once. From the parse
// on, an error carries the client's id once the message is known to be an object with a usable
// one; before that the id is null.
void ToolServer::ServeHTTP(const http::Request& req, http::Response& resp) const {
    if (req.method != "POST") {
        resp.SetHeader("Allow", "POST");
        return WriteText(resp, 405, "连接器只接受 POST 请求");
    }
    // A request without the header passes; only a version that is named and not supported is
    // refused.
    if (auto version = req.Header("MCP-Protocol-Version"); version && !Supported(*version)) {
        return WriteJson(resp, 400, ErrorMessage(nullptr, kInvalidRequest, "Unsupported protocol version: " + *version));
    }
    // Checked before the parse, so an oversized body never costs the work and memory of building a
    // JSON tree.
    if (req.body.size() > kMaxBody) return WriteText(resp, 413, "请求内容过大（最多 1 MiB）");
    // The false turns parse exceptions off: bad JSON comes back as a discarded value, tested on
    // the next line.
    const nlohmann::json message = nlohmann::json::parse(req.body, nullptr, false);
    if (message.is_discarded()) return WriteJson(resp, 400, ErrorMessage(nullptr, kParseError, "Parse error"));
    if (message.is_array()) {
        return WriteJson(resp, 400, ErrorMessage(nullptr, kInvalidRequest, "Invalid Request: batches are not supported"));
    }
    if (!message.is_object()) return WriteJson(resp, 400, ErrorMessage(nullptr, kInvalidRequest, "Invalid Request"));
    // The value must be the text "2.0"; the number 2.0 compares unequal to it and is refused.
    if (auto v = message.find("jsonrpc"); v == message.end() || *v != "2.0") {
        return WriteJson(resp, 400, ErrorMessage(EchoId(message), kInvalidRequest, "Invalid Request: jsonrpc must be \"2.0\""));
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    if (method == message.end()) {
        // A client's answer to a request of ours: we send none, so take it and say nothing.
        if (id != message.end() && (message.contains("result") || message.contains("error"))) {
            resp.status = 202;
            return;
        }
        return WriteJson(resp, 400, ErrorMessage(EchoId(message), kInvalidRequest, "Invalid Request"));
    }
    if (!method->is_string()) {
        return WriteJson(resp, 400, ErrorMessage(EchoId(message), kInvalidRequest, "Invalid Request: method must be a string"));
    }
    // Only a missing id makes a notification; an explicit null goes on to the check below and gets
    // a 400. Nothing is dispatched here, so a "tools/call" sent without an id runs no tool.
    if (id == message.end()) {
        // A notification ("notifications/initialized" and the like) is taken
        // without an answer.
        resp.status = 202;
        return;
    }
    if (!(id->is_string() || id->is_number())) {
        return WriteJson(resp, 400, ErrorMessage(nullptr, kInvalidRequest, "Invalid Request: id must be a string or a number"));
    }
    // The time starts after the message has been read and vetted, and the context goes down to the
    // tool's handler.
    const auto ctx = base::Context::Background().WithTimeout(kCallTimeout);
    // The HTTP status is 200 even when the body is a JSON-RPC error, such as an unknown method.
    WriteJson(resp, 200, HandleRequest(message, ctx));
}

// Expects a message that ServeHTTP has vetted: an object whose method is a string. With a method
// of another type, value() below would throw.
ojson ToolServer::HandleRequest(const nlohmann::json& request, const base::Context& ctx) const {
    const ojson id = EchoId(request);
    const std::string method = request.value("method", "");
    // The contains test must come first, because operator[] on a const object requires the key to
    // exist.
    const nlohmann::json params = request.contains("params") ? request["params"] : nlohmann::json::object();
    // A null params is let through like a missing one; tools/call tests for an object again
    // because it needs a name.
    if (!params.is_object() && !params.is_null()) return ErrorMessage(id, kInvalidParams, "Invalid params");
    auto answer = [&](ojson result) { return ojson{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; };
    if (method == "initialize") return answer(Initialize(params));
    if (method == "ping") return answer(ojson::object());
    if (method == "tools/list") return answer(ListTools());
    if (method == "tools/call") {
        if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
            return ErrorMessage(id, kInvalidParams, "Invalid params: name is required");
        }
        const std::string name = params["name"].get<std::string>();
        const Tool* tool = Find(name);
        if (tool == nullptr) return ErrorMessage(id, kInvalidParams, "Unknown tool: " + name);
        // Missing and null arguments both become {}, so a tool without inputs can be called with
        // its name alone. Any other type is left for the input schema check in CallTool.
        nlohmann::json arguments = params.value("arguments", nlohmann::json(nullptr));
        if (arguments.is_null()) arguments = nlohmann::json::object();
        return answer(CallTool(*tool, arguments, ctx));
    }
    return ErrorMessage(id, kMethodNotFound, "Method not found: " + method);
}

// Agrees on a version: a supported one that the client asks for is echoed back, and in any other
// case the latest is offered instead of an error, leaving the client to decide whether to go on.
ojson ToolServer::Initialize(const nlohmann::json& params) const {
    std::string version(kLatestProtocolVersion);
    if (params.is_object()) {
        if (auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string() &&
                                                          Supported(asked->get<std::string>())) {
            version = asked->get<std::string>();
        }
    }
    return ojson{{"protocolVersion", version},
                 {"capabilities", {{"tools", {{"listChanged", false}}}}},
                 {"serverInfo",
                  {{"name", std::string(kServerName)}, {"title", std::string(kServerTitle)}, {"version", build::kVersion}}},
                 {"instructions", Instructions()}};
}

// The whole list goes out in one answer, in name order, without a cursor for further pages.
ojson ToolServer::ListTools() const {
    ojson list = ojson::array();
    for (const Tool& t : tools_) {
        list.push_back({{"name", t.name},
                        {"title", t.title},
                        {"description", t.description},
                        {"inputSchema", t.inputSchema},
                        {"outputSchema", t.outputSchema},
                        {"annotations",
                         {{"title", t.title},
                          {"readOnlyHint", t.hints.readOnly},
                          {"destructiveHint", t.hints.destructive},
                          {"idempotentHint", t.hints.idempotent},
                          {"openWorldHint", t.hints.openWorld}}}});
    }
    return ojson{{"tools", std::move(list)}};
}

ojson ToolServer::CallTool(const Tool& tool, const nlohmann::json& arguments, const base::Context& ctx) const {
    // Runs before the handler, so a tool's run gets arguments that fit its input schema, and the
    // client reads what was wrong with them.
    if (auto bad = SchemaViolation(tool.inputSchema, arguments)) return ToolErrorResult(*bad);
    Result<ojson> out = tool.run(*toolset_, ctx, arguments);
    if (!out) return ToolErrorResult(out.error().Text());
    // By now the handler has run, so a rejected answer does not undo what it did. The copy to
    // plain json is just for the checker; the reply keeps the ordered form and its key order.
    if (auto bad = SchemaViolation(tool.outputSchema, nlohmann::json(*out))) {
        // Our own fault: the log gets what broke, the client only the tool's text.
        log_->Error("连接器工具输出不符合约定", {{"tool", tool.name}, {"violation", *bad}});
        return ToolErrorResult(tool.failureText);
    }
    return ToolResult(*out);
}

// Gives a pointer into tools_, valid as long as the server is, or null for an unknown name.
const Tool* ToolServer::Find(std::string_view name) const {
    auto it = std::lower_bound(tools_.begin(), tools_.end(), name,
                               [](const Tool& t, std::string_view n) { return t.name < n; });
    // lower_bound stops at the first name not less than the one sought, which need not be equal:
    // with "list_bills" the sole tool, "list" lands on it and fails the comparison. The end test
    // comes first because past the last tool there is nothing to read.
    return it != tools_.end() && it->name == name ? &*it : nullptr;
}

}  // namespace tellam::infra::connector
