#pragma once

// Header only, for the connector's tests: a read tool over a reader of the
// tests' own, and a manager serving it on a free loopback port with a key.
// The probe tool goes through every step a read tool takes: the precheck,
// the schema check, its own argument checks, the reader, the log line and
// the mapping of the reader's failures.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "infra/connector/args.h"
#include "infra/connector/manager.h"
#include "infra/connector/tool.h"
#include "infra/connector/toolset.h"
#include "infra/logger/logger.h"
#include "testing/free_port.h"

namespace tellam::testing {

struct ProbeReader : infra::connector::Reader {
    std::atomic<int> calls{0};
    // What the reader answers for a member id.
    std::function<Result<int64_t>(uint64_t)> answer = [](uint64_t id) -> Result<int64_t> {
        return static_cast<int64_t>(id) * 100;
    };
};

struct ProbeInput {
    uint64_t MemberID = 0;
    std::string Keyword;
    int64_t Page = 0;
    int64_t PageSize = 0;

    static constexpr auto Schema() {
        using R = ProbeInput;
        namespace v = infra::validator;
        return v::Record<R>("ProbeInput", v::Field("MemberID", &R::MemberID, "memberId", "omitempty", "会员 ID"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty", "关键词"),
                            v::Field("Page", &R::Page, "page", "omitempty", "页码，从 1 开始；默认 1"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty", "每页条数，1-50；默认 20"));
    }
};

struct ProbeOutput {
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string Keyword;
    std::optional<int64_t> BalanceCents;
    std::vector<std::string> Items;

    static constexpr auto Schema() {
        using R = ProbeOutput;
        namespace v = infra::validator;
        return v::Record<R>("ProbeOutput", v::Field("Page", &R::Page, "page", "", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "", "每页条数"),
                            v::Field("Keyword", &R::Keyword, "keyword", "", "关键词"),
                            v::Field("BalanceCents", &R::BalanceCents, "balanceCents", "", "余额（分）"),
                            v::Field("Items", &R::Items, "items", "", "条目"));
    }
};

inline constexpr std::string_view kProbeFailure = "读取探测数据失败";

inline infra::connector::Tool ProbeTool() {
    namespace c = infra::connector;
    return c::ReadTool<ProbeInput, ProbeOutput>(
        {"probe_members", "探测会员", "测试用的读工具", kProbeFailure},
        [](c::Toolset& ts, const base::Context&, const ProbeInput& in) -> Result<ProbeOutput> {
            ProbeOutput out;
            out.Keyword = TL_TRY(c::NormalizeKeyword(in.Keyword));
            const c::Paging p = c::NormalizePaging(in.Page, in.PageSize);
            out.Page = p.page;
            out.PageSize = p.pageSize;
            out.BalanceCents = TL_TRY(ts.Read("probe_members", kProbeFailure, c::Failure::NotFoundOrRead,
                                              [&](c::Reader& r) -> Result<int64_t> {
                                                  auto& probe = static_cast<ProbeReader&>(r);
                                                  ++probe.calls;
                                                  return probe.answer(in.MemberID);
                                              }));
            return out;
        });
}

// A tool without inputs, and one whose name sorts first.
inline infra::connector::Tool EmptyTool() {
    namespace c = infra::connector;
    return c::ReadTool<c::NoArguments, ProbeOutput>(
        {"get_nothing", "读取空白", "没有参数的读工具", "读取失败"},
        [](c::Toolset&, const base::Context&, const c::NoArguments&) -> Result<ProbeOutput> { return ProbeOutput{}; });
}

// A manager serving the probe tools at a free port with a key, a probe
// reader and an access check that lets everything through unless told.
struct ConnectorProbe {
    std::shared_ptr<infra::logger::MemorySink> logSink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(logSink);
    std::shared_ptr<ProbeReader> reader = std::make_shared<ProbeReader>();
    std::function<Status()> access = [] { return Ok(); };
    std::string key = "tl_probe-key-for-tests";
    int port = FreeLoopbackPort();
    std::shared_ptr<infra::connector::Manager> manager;

    explicit ConnectorProbe(infra::connector::ManagerOptions o = {}) {
        if (!o.tools) o.tools = [] { return std::vector<infra::connector::Tool>{ProbeTool(), EmptyTool()}; };
        manager = std::make_shared<infra::connector::Manager>(log, std::move(o));
    }

    // Hooks installed and the endpoint started; false (with a test failure)
    // when it did not start.
    bool Start() {
        manager->SetReader(reader);
        manager->SetAccess([this] { return access(); });
        const auto st = manager->Apply({true, port, key});
        if (!st.Running) ADD_FAILURE() << st.ErrorCode << " " << st.LastError;
        return st.Running;
    }

    // Whether any log record holds `text`.
    bool Logged(std::string_view text) const {
        for (const auto& line : logSink->Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace tellam::testing
