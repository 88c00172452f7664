#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apierr/error.h"
#include "controller/admin.h"
#include "controller/file_prompt.h"
#include "controller/store.h"
#include "infra/validator/decode.h"
#include "platform/shell/app.h"
#include "platform/shell/bound_service.h"
#include "platform/shell/dialogs.h"

// Making controllers callable from the pages: every public method of a
// controller becomes a bound method of the shell under the controller's
// name; the shell's start-up and shutdown hooks are not among them.
namespace tellam::controller {

namespace provide_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
nlohmann::json ToJson(T&& v) {
    using V = std::decay_t<T>;
    if constexpr (IsOptional<V>::value) {
        return v ? ToJson(std::move(*v)) : nlohmann::json(nullptr);
    } else {
        return nlohmann::json(std::forward<T>(v));
    }
}

// A request record is read the way the validator reads it (keys of the
// page, the field named in a failure); other parameters through nlohmann.
template <class T>
std::expected<T, platform::shell::CallError> DecodeArg(const nlohmann::json& j, const std::string& qualified,
                                                      std::size_t index) {
    auto refuse = [&](std::string_view why) {
        return std::unexpected(platform::shell::CallError::TypeError(
            fmt::format("{} 的第 {} 个参数无法解码：{}", qualified, index + 1, why)));
    };
    if constexpr (infra::validator::Described<T>) {
        auto decoded = infra::validator::Decode<T>(j);
        if (!decoded) return refuse(decoded.error().Text());
        return std::move(*decoded);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // nlohmann would wrap -3 into a huge id and cut 2.5 down to 2.
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (!std::in_range<T>(v)) return refuse("超出取值范围");
            return static_cast<T>(v);
        }
        if (j.is_number_integer()) {
            auto v = j.get<std::int64_t>();
            if (!std::in_range<T>(v)) return refuse("超出取值范围");
            return static_cast<T>(v);
        }
        return refuse("必须是整数");
    } else {
        try {
            return j.get<T>();
        } catch (const nlohmann::json::exception& e) {
            return refuse(e.what());
        }
    }
}

template <class R>
std::expected<nlohmann::json, platform::shell::CallError> WrapResult(R&& r) {
    using V = std::decay_t<R>;
    if constexpr (std::is_same_v<V, Status>) {
        if (!r) return std::unexpected(platform::shell::CallError::Runtime(r.error()));
        return nlohmann::json(nullptr);
    } else if constexpr (requires { typename V::error_type; }) {
        if (!r) return std::unexpected(platform::shell::CallError::Runtime(r.error()));
        return ToJson(std::move(*r));
    } else {
        return ToJson(std::forward<R>(r));
    }
}

template <class C, class R, class... A, std::size_t... I>
std::expected<nlohmann::json, platform::shell::CallError> Invoke(const C& obj, R (C::*fn)(A...) const,
                                                                 const std::string& qualified,
                                                                 const nlohmann::json& args,
                                                                 std::index_sequence<I...>) {
    std::tuple<std::optional<std::decay_t<A>>...> decoded;
    std::optional<platform::shell::CallError> failed;
    auto one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        if (failed) return;
        using T = std::decay_t<std::tuple_element_t<N, std::tuple<A...>>>;
        auto v = DecodeArg<T>(args.at(N), qualified, N);
        if (v) {
            std::get<N>(decoded).emplace(std::move(*v));
        } else {
            failed = std::move(v.error());
        }
    };
    (void)one;  // unused by methods without parameters
    (one(std::integral_constant<std::size_t, I>{}), ...);
    if (failed) return std::unexpected(std::move(*failed));
    if constexpr (std::is_void_v<R>) {
        (obj.*fn)(std::move(*std::get<I>(decoded))...);
        return nlohmann::json(nullptr);
    } else {
        return WrapResult((obj.*fn)(std::move(*std::get<I>(decoded))...));
    }
}

}  // namespace provide_detail

// Adds the const member function `fn` of `obj` as the bound method `name`:
// its parameters are decoded from the page's arguments in order (a request
// record by its keys), its value or error travels back to the page.
template <class C, class R, class... A>
void BindMethod(platform::shell::BoundService& service, const std::shared_ptr<C>& obj, std::string name,
                R (C::*fn)(A...) const) {
    std::string qualified = service.Name() + "." + name;
    service.Add({std::move(name), sizeof...(A),
                 [obj, fn, qualified](const platform::shell::CallContext&, const nlohmann::json& args) {
                     return provide_detail::Invoke(*obj, fn, qualified, args, std::index_sequence_for<A...>{});
                 }});
}

// The controller's start-up and shutdown hooks go to the shell's hooks,
// which pages cannot call.
template <class C>
void BindHooks(platform::shell::BoundService& service, const std::shared_ptr<C>& obj) {
    if constexpr (requires { obj->ServiceStartup(); }) {
        service.OnStartup([obj] { return obj->ServiceStartup(); });
    }
    if constexpr (requires { obj->ServiceShutdown(); }) {
        service.OnShutdown([obj] { return obj->ServiceShutdown(); });
    }
}

// The bound services of the controllers, one function per controller.
platform::shell::BoundService BoundAdmin(const std::shared_ptr<Admin>& admin);
platform::shell::BoundService BoundStore(const std::shared_ptr<Store>& store);

// The shell's file dialogs for the controllers. Controllers are built before
// the application exists, so the application is attached afterwards; a
// dialog asked for before that fails plainly.
class ShellFileDialogs final : public FileDialogs {
public:
    void Attach(std::weak_ptr<platform::shell::App> app);
    std::unique_ptr<SingleFilePrompt> OpenFile(const OpenFileOptions& options) override;
    std::unique_ptr<SingleFilePrompt> SaveFile(platform::shell::SaveFileOptions options);

private:
    mutable std::mutex mu_;
    std::weak_ptr<platform::shell::App> app_;
};

// The shell's dialog options for a controller's open-file request: each
// filter's "*.png;*.jpg" becomes its list of patterns.
platform::shell::OpenFileOptions ToShellOptions(const OpenFileOptions& options);

}  // namespace tellam::controller
