#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "apierr/error.h"
#include "controller/record_json.h"
#include "infra/validator/decode.h"
#include "platform/shell/bound_service.h"

// Turning a controller's member function into a bound method. A parameter
// that is a request record is decoded from the page's JSON by its declared
// fields (a malformed request fails as a plain error); other parameters
// (ids, texts) are decoded by the shell. Results are encoded with the
// record's own JSON keys.
namespace tellam::controller {

template <class T>
Result<nlohmann::json> AsJsonResult(Result<T> r) {
    if (!r) return std::unexpected(std::move(r).error());
    if constexpr (std::is_void_v<T>) {
        return nlohmann::json(nullptr);
    } else {
        return RecordJson(*r);
    }
}

template <class C, class R>
auto BoundMethod(std::shared_ptr<C> c, R (C::*m)()) {
    return [c, m](const platform::shell::CallContext&) { return AsJsonResult(((*c).*m)()); };
}

template <class C, class R>
auto BoundMethod(std::shared_ptr<C> c, R (C::*m)() const) {
    return [c, m](const platform::shell::CallContext&) { return AsJsonResult(((*c).*m)()); };
}

template <class C, class R, class A>
auto BoundMethod(std::shared_ptr<C> c, R (C::*m)(A)) {
    using Arg = std::decay_t<A>;
    if constexpr (infra::validator::Described<Arg>) {
        return [c, m](const platform::shell::CallContext&, const nlohmann::json& arg) -> Result<nlohmann::json> {
            auto req = TL_TRY(infra::validator::Decode<Arg>(arg));
            return AsJsonResult(((*c).*m)(std::move(req)));
        };
    } else {
        return [c, m](const platform::shell::CallContext&, Arg arg) { return AsJsonResult(((*c).*m)(std::move(arg))); };
    }
}

}  // namespace tellam::controller
