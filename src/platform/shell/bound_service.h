#pragma once

#include <any>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/shell/arg_decode.h"
#include "platform/shell/call_error.h"
#include "platform/shell/page_message.h"

namespace tellam::platform::shell {

// What a bound method learns about the call besides its arguments.
struct CallContext {
    std::string window{};   // the calling window's name; empty when not from a page
    std::stop_token stop{}; // requested when the application quits
};

// A bound method as the shell holds it: it receives the JSON argument array
// (already checked to have `arity` elements) and returns JSON, or a CallError
// (a TypeError for undecodable arguments, a RuntimeError for its Error).
using RawMethod =
    std::function<std::expected<AnswerJson, CallError>(const CallContext&, const nlohmann::json& args)>;

struct Method {
    std::string name{};
    std::size_t arity = 0;
    RawMethod handler{};
    // What the binding layer knows of the argument's and the answer's types,
    // for the pages' typed client; the shell never reads it.
    std::any types{};
};

namespace detail {

template <class T>
AnswerJson ToAnswer(T&& v) {
    if constexpr (std::is_constructible_v<AnswerJson, T>) {
        return AnswerJson(std::forward<T>(v));
    } else {
        // A type whose to_json writes a plain nlohmann::json only.
        return AnswerJson(nlohmann::json(std::forward<T>(v)));
    }
}

template <class T>
struct ResultTraits {
    static std::expected<AnswerJson, CallError> Wrap(T&& v) { return ToAnswer(std::move(v)); }
};
template <class T>
struct ResultTraits<Result<T>> {
    static std::expected<AnswerJson, CallError> Wrap(Result<T>&& r) {
        if (!r) return std::unexpected(CallError::Runtime(r.error()));
        if constexpr (std::is_void_v<T>) {
            return AnswerJson(nullptr);
        } else {
            return ToAnswer(std::move(*r));
        }
    }
};

template <class Sig>
struct MethodSig;
template <class R, class... A>
struct MethodSig<std::function<R(const CallContext&, A...)>> {
    static constexpr std::size_t kArity = sizeof...(A);

    template <class F>
    static RawMethod Make(std::string qualified, F fn) {
        return [qualified = std::move(qualified), fn = std::move(fn)](
                   const CallContext& ctx, const nlohmann::json& args) -> std::expected<AnswerJson, CallError> {
            return Invoke(qualified, fn, ctx, args, std::index_sequence_for<A...>{});
        };
    }

    template <class F, std::size_t... I>
    static std::expected<AnswerJson, CallError> Invoke(const std::string& qualified, const F& fn,
                                                       const CallContext& ctx, const nlohmann::json& args,
                                                       std::index_sequence<I...>) {
        using Decoded = std::tuple<std::decay_t<A>...>;
        Decoded decoded;
        std::optional<CallError> refused;
        [[maybe_unused]] auto decodeOne = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
            if (refused) return;
            auto v = DecodeArg<std::tuple_element_t<K, Decoded>>(args.at(K));
            if (!v) {
                refused = CallError::TypeError(
                    fmt::format("{} 的第 {} 个参数无法解码：{}", qualified, K + 1, v.error().Text()));
                return;
            }
            std::get<K>(decoded) = std::move(*v);
        };
        (decodeOne(std::integral_constant<std::size_t, I>{}), ...);
        if (refused) return std::unexpected(std::move(*refused));
        if constexpr (std::is_void_v<R>) {
            fn(ctx, std::move(std::get<I>(decoded))...);
            return AnswerJson(nullptr);
        } else {
            return ResultTraits<R>::Wrap(fn(ctx, std::move(std::get<I>(decoded))...));
        }
    }
};

}  // namespace detail

// One service object the pages call by name ("Member"). Methods are added
// with Bind, which decodes each JSON argument into the parameter's type with
// DecodeArg (strict numbers, flags and texts; a failure is a TypeError and
// the method does not run) and encodes the result: a value, a Result<T> or a
// Status (null on success).
//
// The start-up hook runs when the application starts, before the run loop,
// on the UI thread; one that fails ends the run. The shutdown hook runs when
// the application quits. Neither is callable from pages.
class BoundService {
public:
    explicit BoundService(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::vector<Method>& Methods() const { return methods_; }
    const Method* Find(std::string_view method) const;

    BoundService& Add(Method m);

    // `fn` takes (const CallContext&, Args...) and returns R, Result<T>,
    // Status or void.
    template <class F>
    BoundService& Bind(std::string method, F fn) {
        using Sig = decltype(std::function{fn});
        std::string qualified = name_ + "." + method;
        return Add({std::move(method), detail::MethodSig<Sig>::kArity,
                    detail::MethodSig<Sig>::Make(std::move(qualified), std::move(fn))});
    }

    // A member function of `obj`, which must outlive the application.
    template <class C, class R, class... A>
    BoundService& Bind(std::string method, R (C::*fn)(const CallContext&, A...), C* obj) {
        return Bind(std::move(method), std::function<R(const CallContext&, A...)>(
                                           [obj, fn](const CallContext& ctx, A... a) -> R {
                                               return (obj->*fn)(ctx, std::forward<A>(a)...);
                                           }));
    }

    BoundService& OnStartup(std::function<Status()> hook) {
        startup_ = std::move(hook);
        return *this;
    }
    BoundService& OnShutdown(std::function<Status()> hook) {
        shutdown_ = std::move(hook);
        return *this;
    }
    const std::function<Status()>& Startup() const { return startup_; }
    const std::function<Status()>& Shutdown() const { return shutdown_; }

private:
    std::string name_;
    std::vector<Method> methods_;
    std::function<Status()> startup_;
    std::function<Status()> shutdown_;
};

}  // namespace tellam::platform::shell
