#pragma once

// Registering a controller's member functions as the methods of a bound
// service. A method takes no argument or one; a request record declared with
// a validator Schema is decoded by the validator's decoder (its own keys,
// strict types), anything else as the shell's own binding decodes it
// (DecodeArg: no sign, range or type slips). An argument that does not
// decode is a TypeError and the method does not run; the method's own error
// is a RuntimeError.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "base/error.h"
#include "infra/validator/decode.h"
#include "infra/validator/page_type.h"
#include "platform/shell/arg_decode.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

// A bound method's argument and answer as the pages' types write them. Each
// binding records it in the method (platform::shell::Method::types), so the
// pages' client is written from the very table the program binds
// (page_services.h) and a page cannot call a method that is not bound, or
// send it the wrong argument, and still build. They are the types' page
// descriptions (infra/validator/page_type.h), data only: the writer that
// turns them into TypeScript is linked by the build's type generator alone.
struct MethodTypes {
    const infra::validator::PageType* argument = nullptr;  // null: the method takes no argument
    const infra::validator::PageType* answer = nullptr;
};

namespace binding_detail {

template <class A>
const infra::validator::PageType* ArgumentType() {
    return &infra::validator::kPageTypeOf<std::decay_t<A>>;
}

// The types of a method answering Result<T>, with no argument or the one `A...`.
template <class T, class... A>
    requires(sizeof...(A) <= 1)
MethodTypes TypesOf() {
    MethodTypes t;
    if constexpr (sizeof...(A) == 1) t.argument = ArgumentType<A...>();
    if constexpr (std::is_void_v<T>) {
        t.answer = &infra::validator::kVoidPageType;
    } else {
        t.answer = &infra::validator::kPageTypeOf<T>;
    }
    return t;
}

template <class T>
Result<T> DecodeArg(const nlohmann::json& j) {
    if constexpr (infra::validator::Described<T>) {
        return infra::validator::Decode<T>(j);
    } else {
        return platform::shell::DecodeArg<T>(j);
    }
}

// A record's keys in the order it declares them (infra/validator/encode.h).
template <class T>
std::expected<platform::shell::AnswerJson, platform::shell::CallError> Answer(Result<T>&& r) {
    if (!r) return std::unexpected(platform::shell::CallError::Runtime(r.error()));
    if constexpr (std::is_void_v<T>) {
        return platform::shell::AnswerJson(nullptr);
    } else {
        return infra::validator::Encode(*r);
    }
}

}  // namespace binding_detail

// `svc.method()` calls `obj->fn()`.
template <class C, class T>
void BindMethod(platform::shell::BoundService& svc, std::string method, std::shared_ptr<C> obj,
                Result<T> (C::*fn)() const) {
    svc.Add({std::move(method), 0,
             [obj, fn](const platform::shell::CallContext&, const nlohmann::json&) {
                 return binding_detail::Answer(((*obj).*fn)());
             },
             binding_detail::TypesOf<T>()});
}

// `svc.method(arg)` decodes `arg` and calls `obj->fn(decoded)`.
template <class C, class T, class A>
void BindMethod(platform::shell::BoundService& svc, std::string method, std::shared_ptr<C> obj,
                Result<T> (C::*fn)(A) const) {
    std::string qualified = svc.Name() + "." + method;
    svc.Add({std::move(method), 1,
             [obj, fn, qualified](const platform::shell::CallContext&, const nlohmann::json& args)
                 -> std::expected<platform::shell::AnswerJson, platform::shell::CallError> {
                 auto arg = binding_detail::DecodeArg<std::decay_t<A>>(args.at(0));
                 if (!arg) {
                     return std::unexpected(platform::shell::CallError::TypeError(
                         qualified + " 的第 1 个参数无法解码：" + arg.error().Text()));
                 }
                 return binding_detail::Answer(((*obj).*fn)(std::move(*arg)));
             },
             binding_detail::TypesOf<T, A>()});
}

// base::ErrCanceled once the call that `stop` belongs to was cancelled.
[[nodiscard]] inline Status Cancelled(std::stop_token stop) {
    if (stop.stop_requested()) return Fail(base::ErrCanceled);
    return Ok();
}

// A method that follows the call's cancellation, with no argument: `fn` gets
// the call's stop token.
template <class T>
void BindStoppable(platform::shell::BoundService& s, std::string method, std::function<Result<T>(std::stop_token)> fn) {
    s.Add({std::move(method), 0,
           [fn = std::move(fn)](const platform::shell::CallContext& ctx, const nlohmann::json&) {
               return binding_detail::Answer(fn(ctx.stop));
           },
           binding_detail::TypesOf<T>()});
}

// The same with one argument, decoded as BindMethod decodes it.
template <class T, class A>
void BindStoppable(platform::shell::BoundService& s, std::string method,
                   std::function<Result<T>(std::stop_token, A)> fn) {
    std::string qualified = s.Name() + "." + method;
    s.Add({std::move(method), 1,
           [fn = std::move(fn), qualified](const platform::shell::CallContext& ctx, const nlohmann::json& args)
               -> std::expected<platform::shell::AnswerJson, platform::shell::CallError> {
               auto arg = binding_detail::DecodeArg<A>(args.at(0));
               if (!arg) {
                   return std::unexpected(platform::shell::CallError::TypeError(
                       qualified + " 的第 1 个参数无法解码：" + arg.error().Text()));
               }
               return binding_detail::Answer(fn(ctx.stop, std::move(*arg)));
           },
           binding_detail::TypesOf<T, A>()});
}

}  // namespace tellam::controller
