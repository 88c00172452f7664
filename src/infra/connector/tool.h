#pragma once

// One tool is one declaration: its texts, its hints, its input and output
// records (which give both its schemas and its JSON) and its handler.
//
//   Tool ListBillsTool() {
//       return ReadTool<ListBillsInput, BillListOutput>(
//           {"list_bills", "查询消费账单", "…", "读取账单失败"},
//           [](Toolset& ts, const base::Context& ctx, const ListBillsInput& in) -> Result<BillListOutput> {
//               auto q = TL_TRY(CheckBillQuery(in));
//               auto page = TL_TRY(ts.Read("list_bills", "读取账单失败", Failure::NotFoundOrRead,
//                                          [&](Reader& r) { return r.ListBills(ctx, q); }));
//               return ToBillListOutput(page, q);
//           });
//   }

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "base/error.h"
#include "infra/connector/json_schema.h"
#include "infra/validator/decode.h"
#include "infra/validator/schema.h"

namespace tellam::infra::connector {

class Toolset;

// The protocol's tool annotations.
struct Hints {
    bool readOnly = false;
    bool idempotent = false;
    bool destructive = false;
    bool openWorld = false;
};
inline constexpr Hints kReadHints{true, true, false, false};
inline constexpr Hints kWindowHints{false, true, false, false};

// The texts of a tool. `failure` is its fixed failure text: what a client
// reads for a failed read, and for an answer that breaks its own schema.
struct ToolText {
    std::string_view name;
    std::string_view title;
    std::string_view description;
    std::string_view failure;
};

// What the tool server keeps of a declared tool.
struct Tool {
    std::string name;
    std::string title;
    std::string description;
    Hints hints;
    nlohmann::ordered_json inputSchema;
    nlohmann::ordered_json outputSchema;
    std::string failureText;
    // Arguments that fit the input schema in, the structured answer out.
    std::function<Result<nlohmann::ordered_json>(Toolset&, const base::Context&, const nlohmann::json&)> run;
};

// The input of a tool that takes none.
struct NoArguments {
    static constexpr auto Schema() { return validator::Record<NoArguments>("NoArguments"); }
};

// Runs the precheck of every read call (Toolset::Precheck); the read tools'
// declarations all go through here.
[[nodiscard]] ::tellam::Status PrecheckFor(Toolset& ts);

// A tool whose handler takes its decoded input record and gives its output
// record; nothing runs before the handler but the schema check.
template <validator::Described In, validator::Described Out, class F>
Tool DeclareTool(ToolText text, Hints hints, F handler, bool precheck = false) {
    Tool t;
    t.name = std::string(text.name);
    t.title = std::string(text.title);
    t.description = std::string(text.description);
    t.hints = hints;
    t.inputSchema = JsonSchemaOf<In>();
    t.outputSchema = JsonSchemaOf<Out>();
    t.failureText = std::string(text.failure);
    t.run = [handler = std::move(handler), precheck](Toolset& ts, const base::Context& ctx,
                                                    const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
        if (precheck) TL_CHECK(PrecheckFor(ts));
        In in = TL_TRY(validator::Decode<In>(args));
        Out out = TL_TRY(handler(ts, ctx, in));
        return validator::Encode(out);
    };
    return t;
}

// A read tool: read-only hints, and the precheck before its handler.
template <validator::Described In, validator::Described Out, class F>
Tool ReadTool(ToolText text, F handler) {
    return DeclareTool<In, Out>(text, kReadHints, std::move(handler), true);
}

}  // namespace tellam::infra::connector
