#pragma once

#include <chrono>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "infra/connector/hooks.h"
#include "infra/connector/manager.h"

// The steps every tool call goes through: the precheck, the tool's own
// argument checks, the hook, the log line and the mapping of the hook's
// failure to the user's words. No internal error text reaches the client.
namespace tellam::infra::connector {

// The connector's own refusals, in the order a call meets them.
inline const Error ErrNotServing = Error::New("AI 连接器未启用，请在「右上角设置图标 → AI 连接器」中检查");
inline const Error ErrNoAccessCheck = Error::New("AI 连接器尚未就绪，请重启应用后再试");
inline const Error ErrNoOpener = Error::New("AI 连接器开窗能力尚未就绪，请重启应用后再试");
inline const Error ErrDatabaseBusy = Error::New("数据库忙，请稍后重试");

// A busy database (a lock wait that ran out, no free connection) in the
// user's words; any other failure becomes `failure`.
Error ReadError(const Error& err, std::string_view failure);
// The reader's member-not-found and store-not-found pass as they are;
// everything else goes through ReadError.
Error NotFoundOrRead(const Error& err, std::string_view failure);

// How a tool maps its read's failure.
enum class Failure {
    Read,            // ReadError
    NotFoundOrRead,  // the query names a member or the store
};

class Toolset {
public:
    explicit Toolset(const Manager& m) : m_(m) {}

    // Serving, an access check installed, and the check passes. Reads the
    // hooks at the moment of the call.
    [[nodiscard]] ::tellam::Status Precheck() const;

    // "连接器工具调用" (Info) with the tool and the duration, or, for a
    // failure other than a missing member, "连接器工具调用失败" (Warn) with
    // the error as well.
    void LogCall(std::string_view tool, std::chrono::steady_clock::time_point start, const Error* err) const;

    // The reader call of a tool: the reader installed now (ErrNoReader
    // without one), the call, its log line, its failure mapped.
    template <class F>
    auto Read(std::string_view tool, std::string_view failure, Failure mapping, F&& query) const
        -> decltype(query(std::declval<Reader&>())) {
        std::shared_ptr<Reader> reader = m_.DataReader();
        if (!reader) return Fail(ErrNoReader);
        const auto start = std::chrono::steady_clock::now();
        auto result = std::forward<F>(query)(*reader);
        LogCall(tool, start, result ? nullptr : &result.error());
        if (!result) {
            return Fail(mapping == Failure::Read ? ReadError(result.error(), failure)
                                                 : NotFoundOrRead(result.error(), failure));
        }
        return result;
    }

    const Manager& Owner() const { return m_; }
    const base::Clock& Clock() const { return m_.Clock(); }

private:
    const Manager& m_;
};

}  // namespace tellam::infra::connector
