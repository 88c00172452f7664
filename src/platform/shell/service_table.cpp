/*
 * Turns a service name, a method name and a JSON array into a handler call. Bind adds entries
 * under the exclusive lock; Call looks the method up under the shared lock, then checks array,
 * arity and NUL texts before it runs the handler. Bad requests and exceptions from a handler both
 * come back as CallError values.
 */
#include "platform/shell/service_table.h"

#include <exception>
#include <mutex>

#include <fmt/format.h>

namespace tellam::platform::shell {

Status ServiceTable::Bind(BoundService service) {
    if (service.Name().empty()) return Fail("服务名不能为空");
    // The duplicate check and the insertion share one lock, so two concurrent Binds of one name
    // cannot both succeed.
    std::unique_lock lock(mu_);
    for (const auto& s : services_) {
        if (s->Name() == service.Name()) return Fail(fmt::format("服务 {} 重复绑定", service.Name()));
    }
    services_.push_back(std::make_unique<BoundService>(std::move(service)));
    return Ok();
}

std::vector<const BoundService*> ServiceTable::Services() const {
    std::shared_lock lock(mu_);
    std::vector<const BoundService*> out;
    for (const auto& s : services_) out.push_back(s.get());
    return out;
}

std::expected<AnswerJson, CallError> ServiceTable::Call(std::string_view service, std::string_view method,
                                                            const nlohmann::json& args, const CallContext& ctx,
                                                            const PanicHandler& panic) const {
    // Used after the lock is released, which works because entries keep their address; a slow
    // handler therefore does not hold up Bind.
    const Method* m = nullptr;
    {
        std::shared_lock lock(mu_);
        for (const auto& s : services_) {
            if (s->Name() == service) {
                m = s->Find(method);
                break;
            }
        }
    }
    std::string qualified = fmt::format("{}.{}", service, method);
    // An unknown service and an unknown method both leave m null and give the same error.
    if (m == nullptr) return std::unexpected(CallError::ReferenceError(fmt::format("没有可调用的方法 {}", qualified)));
    if (!args.is_array()) {
        return std::unexpected(CallError::TypeError(fmt::format("{} 的参数必须是数组", qualified)));
    }
    if (args.size() != m->arity) {
        return std::unexpected(CallError::TypeError(
            fmt::format("{} 需要 {} 个参数，收到 {} 个", qualified, m->arity, args.size())));
    }
    // Ahead of the handler, so that texts inside request records, which
    // their own decoder reads, are held to the same rule as plain texts.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (auto st = RefuseNulText(args[i]); !st) {
            return std::unexpected(CallError::TypeError(
                fmt::format("{} 的第 {} 个参数无法解码：{}", qualified, i + 1, st.error().Text())));
        }
    }
    try {
        return m->handler(ctx, args);
    } catch (const std::exception& e) {
        if (panic) panic({"bound method " + qualified, e.what()});
    } catch (...) {
        if (panic) panic({"bound method " + qualified, "unknown exception"});
    }
    // Reached only after a throw: the exception's text goes to `panic`, while the caller gets just
    // this general message.
    return std::unexpected(CallError::Runtime(Error::New(fmt::format("{} 执行时发生内部错误", qualified))));
}

}  // namespace tellam::platform::shell
